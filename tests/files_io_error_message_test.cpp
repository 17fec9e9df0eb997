/*
 * Runs a table of codes through IoErrorMessage in a window away from the screen's corner and
 * checks the text, colour and final cursor position.
 */
#include <gtest/gtest.h>

#include "buffer/io_error_message.h"
#include "tests/screen_fixture.h"

namespace {

class IoErrorMessageTest : public screen_test::ScreenTest {};

TEST_F(IoErrorMessageTest, KnownCodesWriteTheirLineUnknownOnesNothing) {
  struct Case {
    uint16_t code;
    const char* message;  // nullptr: nothing written, the cursor stays
  };
  const Case cases[] = {
      {2, " File Not Found"},        {3, " Path Not Found"},
      {5, " File Access Denied"},    {12, " Invalid Acces Code"},
      {100, " Disk Read Error"},     {101, " Disk Write Error"},
      {150, " Disk Is Write Protected"}, {151, " Unknow Unit"},
      {152, " Drive Not Read"},      {255, " Writing KV640 error..."},
      {0, nullptr},                  {7, nullptr},
      {200, nullptr},                {0x102, nullptr},  // 2 in its low byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetWindow(11, 5, 60, 8);
    SetTextAttr(0x1E);
    GotoXY(4, 2);
    IoErrorMessage(c.code);
    const std::string message = c.message ? c.message : "";
    // Window cell (4, 2) is screen column 11 + 4 - 1 = 14, row 5 + 2 - 1 = 6. The one extra cell
    // must be blank, which catches a longer text or, without a message, any visible output.
    EXPECT_EQ(RowText(6, 14, static_cast<int>(message.size()) + 1), message + " ");
    if (c.message) {
      EXPECT_EQ(AttrAt(14, 6), 0x1E);
    }
    // A written message also ends its line, taking the cursor to column 1 of row 3.
    EXPECT_EQ(WhereX(), c.message ? 1 : 4);
    EXPECT_EQ(WhereY(), c.message ? 3 : 2);
    ClearWindow();
  }
}

}  // namespace

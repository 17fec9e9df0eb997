// The Fill dialog, run headless through the File menu, and its progress marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "buffer/data_buffer.h"
#include "buffer/fill_dialog.h"
#include "platform/pc/console.h"
#include "tests/headless_run.h"
#include "tests/screen_fixture.h"

namespace {

// Bar to File, open it, down to Fill, open it.
const std::string OpenFill = "<Right><Enter><Down><Down><Enter>";

// Buffer bytes first..last all hold value.
struct Span {
  int first, last;
  uint8_t value;
};

// Every byte of the buffer against `spans`; bytes in no span must still be erased (FFh).
void ExpectBuffer(const std::vector<Span>& spans) {
  std::vector<uint8_t> expected(DataBufferSize, ErasedByte);
  for (const Span& span : spans)
    for (int i = span.first; i <= span.last; ++i) expected[i] = span.value;
  for (int i = 0; i < DataBufferSize; ++i) {
    if (buffer.DataBuffer[i] != expected[i]) {
      ADD_FAILURE() << "index " << std::hex << i << ": " << int(buffer.DataBuffer[i])
                    << " instead of " << int(expected[i]);
      return;
    }
  }
}

struct FillCase {
  const char* what;
  std::string keys;  // typed into the open dialog; the run ends where they run out
  std::vector<Span> expect;
  int bells;
  uint16_t editTop;
};

TEST(FillDialog, FillsClampsAndRefuses) {
  const std::string all = "0<Enter>7FF<Enter>5A<Enter>";
  const std::vector<FillCase> cases = {
      {"whole buffer", all, {{0, 0x7FF, 0x5A}}, 0, 0},
      {"end clamped to 7FF with a bell", all + "100<Enter>FFFF<Enter>00<Enter>",
       {{0, 0xFF, 0x5A}, {0x100, 0x7FF, 0x00}}, 1, 0x100},
      {"one byte", "7FF<Enter>7FF<Enter>5A<Enter>", {{0x7FF, 0x7FF, 0x5A}}, 0, 0x7FF},
      {"empty data is 00", all + "10<Enter>1F<Enter><Enter>",
       {{0, 0xF, 0x5A}, {0x10, 0x1F, 0x00}, {0x20, 0x7FF, 0x5A}}, 0, 0x10},
      {"one digit of data", "20<Enter>2F<Enter>a<Enter>", {{0x20, 0x2F, 0x0A}}, 0, 0x20},
      {"five digits keep the last four", "10020<Enter>1002F<Enter>A<Enter>", {{0x20, 0x2F, 0x0A}},
       0, 0x20},
      {"start above end", "20<Enter>10<Enter><Esc>", {}, 3, 0},
      {"start above the clamped end", "800<Enter>900<Enter><Esc>", {}, 4, 0},
      {"a key after the range error asks again", "20<Enter>10<Enter>x20<Enter>2F<Enter>A<Enter>",
       {{0x20, 0x2F, 0x0A}}, 3, 0x20},
      {"Esc at the data prompt fills nothing", "20<Enter>2F<Enter><Esc>", {}, 0, 0},
      {"a fill inside a page sets EditTop to its start", "123<Enter>130<Enter>1<Enter>",
       {{0x123, 0x130, 0x01}}, 0, 0x123},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadlessRun run = RunHeadless(OpenFill + c.keys);
    EXPECT_EQ(run.status, 3);
    ExpectBuffer(c.expect);
    EXPECT_EQ(CountLines(run.trace, "bell"), c.bells);
    EXPECT_EQ(buffer.EditTop, c.editTop);
  }
}

TEST(FillDialog, DrawsItsBoxAndTheRangeError) {
  const HeadlessRun run = RunHeadless(OpenFill + "800<Enter>900<Enter>");
  const std::string& screen = run.screens.back();
  const std::string& attrs = run.attrs.back();
  // Rows 9-13: the double frame with its title, the prompts inside it.
  EXPECT_NE(SnapshotRow(screen, 9).find("════    FILL    ══"), std::string::npos);
  EXPECT_EQ(SnapshotAttr(attrs, 45, 9), 0x3E);  // yellow on cyan
  EXPECT_EQ(SnapshotAttr(attrs, 33, 9), 0x7F);  // the frame, white on grey
  EXPECT_EQ(SnapshotAttr(attrs, 70, 14), 0x0F);  // shadow over the white-on-blue frame
  EXPECT_EQ(SnapshotAttr(attrs, 71, 10), 0x1F);  // past the shadow
  const std::vector<std::string> lines = {
      "║ Start Address : 800             ║",
      "║ End Address   : 900             ║",
      "║ Range error press any key...    ║",
  };
  for (int i = 0; i < 3; ++i) {
    std::string row = SnapshotRow(screen, 10 + i);
    EXPECT_NE(row.find(lines[i]), std::string::npos) << row;
  }
  EXPECT_EQ(SnapshotAttr(attrs, 35, 12), 0x7E);  // yellow on grey

  // A range that holds asks for the byte on the same row.
  const HeadlessRun data = RunHeadless(OpenFill + "1<Enter>2<Enter>");
  const std::string row = SnapshotRow(data.screens.back(), 12);
  EXPECT_NE(row.find("║ Data     : " + std::string(21, ' ') + "║"), std::string::npos) << row;
}

// Esc at each prompt and at the range-error pause takes the box off: the File menu stands
// as it was when Fill was chosen.
TEST(FillDialog, EscRestoresTheScreen) {
  for (const std::string keys : {"<Esc>", "1<Enter><Esc>", "1<Enter>2<Enter><Esc>",
                                 "2<Enter>1<Enter><Esc>"}) {
    SCOPED_TRACE(keys);
    const HeadlessRun run =
        RunHeadless("<Right><Enter><Down><Down><Snap><Enter>" + keys);
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_EQ(run.screens.front(), run.screens.back());
    EXPECT_EQ(run.attrs.front(), run.attrs.back());
  }
}

class FillProgress : public screen_test::ScreenTest {};

// The mark after " ... " once `count` bytes are filled: one step every 128 bytes, the
// first at the 127th, one step of 129 after each '\'.
TEST_F(FillProgress, MarksTurnEvery128Bytes) {
  const struct {
    int count;
    char mark;
  } cases[] = {{1, ' '},   {126, ' '},  {127, '-'},  {254, '-'}, {255, '/'},  {383, '|'},
               {511, '\\'}, {639, '\\'}, {640, '-'}, {768, '/'}, {2048, '|'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Install("");
    GotoXY(3, 2);
    FillRange(buffer, 0, static_cast<uint16_t>(c.count - 1), 0x77);
    EXPECT_EQ(RowText(2, 3, 6), std::string(" ... ") + c.mark);
    EXPECT_EQ(buffer.DataBuffer[c.count - 1], 0x77);
    if (c.count < DataBufferSize) {
      EXPECT_EQ(buffer.DataBuffer[c.count], ErasedByte);
    }
  }
}

}  // namespace

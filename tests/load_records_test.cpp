#include <gtest/gtest.h>

#include <map>
#include <string>

#include "buffer/data_buffer.h"
#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/srecord.h"
#include "tests/screen_fixture.h"

namespace {

// Must differ from 00, because the parsers store zeros for missing digits and those have to be
// told apart from bytes left alone.
constexpr uint8_t Untouched = 0x55;

struct RecordCase {
  const char* line;
  int32_t offset;
  std::map<int, uint8_t> stored;  // every other index keeps its value
  // Null means that the line is accepted, or skipped, and the load may go on.
  const char* message;            // written at the cursor when the load stops
};

class RecordTest : public screen_test::ScreenTest {
 protected:
  void Check(RecordParser parse, const RecordCase& c) {
    SCOPED_TRACE(testing::Message() << c.line << " offset " << std::hex << c.offset);
    buffer.DataBuffer.fill(Untouched);
    loading = LoadState{};
    loading.LoadOffset = c.offset;
    ClearWindow();
    log_.bells = 0;
    parse(c.line, LoadTarget{buffer, loading});
    for (int i = 0; i < DataBufferSize; ++i) {
      const auto it = c.stored.find(i);
      const uint8_t expected = it == c.stored.end() ? Untouched : it->second;
      ASSERT_EQ(buffer.DataBuffer[i], expected) << "index " << std::hex << i;
    }
    const std::string message = c.message ? c.message : "";
    EXPECT_EQ(RowText(1, 1, static_cast<int>(message.size()) + 1), message + " ");
    EXPECT_EQ(loading.LoadAbort, c.message != nullptr);
    EXPECT_EQ(log_.bells, c.message ? 1 : 0);
  }
};

std::map<int, uint8_t> Zeros(int from, int count) {
  std::map<int, uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes[from + i] = 0;
  return bytes;
}

TEST_F(RecordTest, IntelHexRecords) {
  // The sum of address and offset is kept to 17 bits: 0030 + 1FFE0 = 20010 becomes 10. The
  // checksum is not compared, so 1E and 00 both pass at the end of the same record. A lone last
  // digit F counts as 0F. Bytes that fit are stored before an overrun stops the load: AA reaches
  // 7FF, BB does not.
  const RecordCase cases[] = {
      {":0300300002337A1E", 0, {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}}, nullptr},
      {":0300300002337A00", 0, {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}}, nullptr},
      {":0300300002337A1E", 0x100, {{0x130, 0x02}, {0x131, 0x33}, {0x132, 0x7A}}, nullptr},
      {":0300300002337A1E", 0x1FFE0, {{0x10, 0x02}, {0x11, 0x33}, {0x12, 0x7A}}, nullptr},
      {":01080000AB", 0x1F800, {{0x000, 0xAB}}, nullptr},
      {":03003000aabbcc", 0, {{0x30, 0xAA}, {0x31, 0xBB}, {0x32, 0xCC}}, nullptr},
      {":10", 0x20, Zeros(0x20, 16), nullptr},          // missing fields read as 0
      {":1000000", 0, Zeros(0, 16), nullptr},           // type cut short: 00, data
      {":0300300002F", 0, {{0x30, 0x02}, {0x31, 0x0F}, {0x32, 0x00}}, nullptr},
      {":0207FF00AABB", 0, {{0x7FF, 0xAA}}, "Exceed buffer error"},
      {":0300300002337A1E", 0x7E0, {}, "Exceed buffer error"},
      {" :0300300002337A1E", 0, {}, "Invalid file type"},
      {"0300300002337A1E", 0, {}, "Invalid file type"},
      // Records that are not data carry no bytes of the program.
      {":00000001FF", 0, {}, nullptr},
      {":020000040000FA", 0, {}, nullptr},
      {":0400000300000000F9", 0, {}, nullptr},
      {":02000002F0000C", 0, {}, nullptr},
      {":0400000512345678E3", 0, {}, nullptr},
      {":020030FFAABB", 0, {}, nullptr},
      {":1000001", 0, {}, nullptr},                     // type cut short: 01
  };
  for (const RecordCase& c : cases) Check(ParseHexRecord, c);
}

TEST_F(RecordTest, MotorolaSRecords) {
  // The count includes address and checksum, so S1 with 06 carries 6 - 2 - 1 = 3 data bytes and S2
  // with 06 only 2; S1 with 02 leaves none. S1 addresses wrap at 17 bits, as 0030 + 1FFD0 = 20000
  // becomes 0, but S2 and S3 sums do not: 000100 + 1FF00 is refused. Record types other than 1 to
  // 3 are skipped quietly, while a line that does not begin with a capital S stops the load.
  const RecordCase cases[] = {
      {"S1060030AABBCC98", 0, {{0x30, 0xAA}, {0x31, 0xBB}, {0x32, 0xCC}}, nullptr},
      {"S1060030AABBCC98", 0x1FFE0, {{0x10, 0xAA}, {0x11, 0xBB}, {0x12, 0xCC}}, nullptr},
      {"S106003aaabbcc98", 0, {{0x3A, 0xAA}, {0x3B, 0xBB}, {0x3C, 0xCC}}, nullptr},
      {"S206000100DDEE2D", 0, {{0x100, 0xDD}, {0x101, 0xEE}}, nullptr},
      {"S206000100DDEE2D", 0x200, {{0x300, 0xDD}, {0x301, 0xEE}}, nullptr},
      {"S206000100DDEE2D", 0x1FF00, {}, "Exceed buffer error"},  // no 17-bit wrap
      {"S2060007FFDDEE2D", 0, {{0x7FF, 0xDD}}, "Exceed buffer error"},
      {"S30700000030112280", 0, {{0x30, 0x11}, {0x31, 0x22}}, nullptr},
      {"S30700000030112280", 0x400, {{0x430, 0x11}, {0x431, 0x22}}, nullptr},
      {"S307FFFFFFF0112280", 0x20, {}, "Exceed buffer error"},   // no 32-bit wrap either
      {"S1020000", 0, {}, nullptr},
      {"S10400300000", 0x1FFD0, {{0x00, 0x00}}, nullptr},
      {"S1", 0, {}, nullptr},
      {"S", 0, {}, nullptr},
      {"S00F000068656C6C6F202020202000003C", 0, {}, nullptr},
      {"S5030001FB", 0, {}, nullptr},
      {"S70500000000FA", 0, {}, nullptr},
      {"S804000000FB", 0, {}, nullptr},
      {"S9030000FC", 0, {}, nullptr},
      {"S/060030AABBCC98", 0, {}, nullptr},
      {"s1060030AABBCC98", 0, {}, "Invalid file type"},
      {" S1060030AABBCC98", 0, {}, "Invalid file type"},
      {":0300300002337A1E", 0, {}, "Invalid file type"},
  };
  for (const RecordCase& c : cases) Check(ParseSRecord, c);
}

}  // namespace

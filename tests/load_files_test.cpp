#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/test_program.h"
#include "state/settings.h"
#include "buffer/binary_file.h"
#include "buffer/data_buffer.h"
#include "buffer/intel_hex.h"
#include "buffer/load_state.h"
#include "buffer/srecord.h"
#include "device/burn_journal.h"
#include "device/sha256.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_file.h"
#include "tests/files_fixture.h"
#include "tests/screen_fixture.h"

namespace {

using namespace files_test;
using namespace std::string_literals;
// Neither 00 nor FF, so a reader that cleared the buffer or padded it with zeros would be noticed.
constexpr uint8_t Untouched = 0x55;

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run and a failure can be repeated.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// The length is passed explicitly because the bytes may include zeros. Nothing is checked here:
// from + count must not go past DataBufferSize.
std::string BufferBytes(int from, int count) {
  return std::string(reinterpret_cast<const char*>(buffer.DataBuffer.data()) + from,
                     static_cast<std::size_t>(count));
}

class LoadFileTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    buffer.DataBuffer.fill(Untouched);
  }
  // Loads `name` with `reader`, as the Load dialog calls it.
  uint8_t Load(void (*reader)(const LoadTarget&, const Text&, int32_t, uint8_t&),
               const std::string& name, int32_t value = 0) {
    uint8_t result = 0xEE;
    reader(LoadTarget{buffer, loading, programState.settings.LoadMethod}, name, value, result);
    return result;
  }
  // Row 2 is where " Loading..." stands: the readers begin with a line feed.
  static std::string LoadingRow() { return RowText(2, 1, 40); }
  static std::string Padded(std::string text) { return text.append(40 - text.size(), ' '); }

  TempFolder folder_;
};

struct BinaryCase {
  const char* label;
  std::string content;
  // Goes into settings.LoadMethod: 1 takes the bytes at odd file positions, 2 those at even ones,
  // 3 all of them.
  uint16_t method;
  int32_t start;
  int from;          // the buffer bytes from..from+expected.size()-1 become `expected`
  std::string expected;
};

TEST_F(LoadFileTest, BinaryFilesWholeOddOrEvenFromTheirStartToTheBufferEnd) {
  const std::string big = RandomBytes(3000, 1);
  const std::string file800 = RandomBytes(0x800, 2);
  const BinaryCase cases[] = {
      {"all", "\x11\x22\x33\x44", 3, 0x10, 0x10, "\x11\x22\x33\x44"},
      {"odd", "\x11\x22\x33\x44", 1, 0x10, 0x10, "\x22\x44"},
      {"even", "\x11\x22\x33\x44", 2, 0x10, 0x10, "\x11\x33"},
      {"odd across blocks", big, 1, 0, 0, [&] {
         std::string odd;
         for (std::size_t i = 1; i < big.size(); i += 2) odd += big[i];
         return odd;
       }()},
      {"longer than the buffer", big, 3, 0, 0, big.substr(0, 0x800)},
      {"up to the buffer end", file800, 3, 0x7F0, 0x7F0, file800.substr(0, 0x10)},
      {"start past the buffer", file800, 3, 0x800, 0, ""},
      {"start FFFFF", file800, 3, 0xFFFFF, 0, ""},
      {"empty file", "", 3, 0, 0, ""},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.label);
    buffer.DataBuffer.fill(Untouched);
    ClearWindow();
    log_.bells = 0;
    Put("image.bin", c.content);
    programState.settings.LoadMethod = c.method;
    EXPECT_EQ(Load(LoadBinaryFile, "IMAGE.BIN", c.start), 0);
    std::string expected(DataBufferSize, static_cast<char>(Untouched));
    expected.replace(static_cast<std::size_t>(c.from), c.expected.size(), c.expected);
    EXPECT_EQ(BufferBytes(0, DataBufferSize), expected);
    EXPECT_EQ(LoadingRow(), Padded(" Loading..."));
    EXPECT_EQ(AttrAt(2, 2) & 0x80, 0) << "rewritten steady";
    EXPECT_EQ(log_.bells, 1);
    EXPECT_FALSE(loading.LoadAbort);
  }
}

TEST_F(LoadFileTest, AFailedOpenWritesNothingAndChangesNothing) {
  for (auto reader : {LoadBinaryFile, LoadIntelHexFile, LoadSRecordFile}) {
    EXPECT_EQ(Load(reader, "MISSING.HEX"), DosFileNotFound);
    EXPECT_EQ(Load(reader, "NODIR/X.HEX"), DosPathNotFound);
    // The readers' leading line feed would have moved the cursor, so position 1,1 shows that the
    // open is tried before anything is written.
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
  }
  EXPECT_EQ(BufferBytes(0, DataBufferSize), std::string(DataBufferSize, Untouched));
  EXPECT_EQ(log_.bells, 0);
}

// The journal hashes the bytes the reader loaded, not the file as it is when the chip
// operation runs: a file rebuilt meanwhile does not change the record. A binary file longer
// than the buffer is hashed whole.
TEST_F(LoadFileTest, TheJournalHashesTheBytesThatWereLoaded) {
  const struct {
    void (*reader)(const LoadTarget&, const Text&, int32_t, uint8_t&);
    const char* name;
    std::string content;
  } cases[] = {
      {LoadIntelHexFile, "a.hex", ":0100100011DE\r\n:00000001FF\r\n"},
      {LoadSRecordFile, "a.s19", "S104001011DA\r\n"},
      {LoadBinaryFile, "a.bin", RandomBytes(3000, 7)},
  };
  for (const auto& c : cases) {
    Put(c.name, c.content);
    ASSERT_EQ(Load(c.reader, c.name), 0) << c.name;
    loading.LastFile = c.name;  // as the Load dialog keeps it
    Put(c.name, "changed after the load");
    const ChipOperation operation = BeginOperation(programJournal, programAdapter, "program",
                                                   DialogRange(programState.settings));
    EXPECT_EQ(operation.sha256,
              Sha256Hex({reinterpret_cast<const uint8_t*>(c.content.data()), c.content.size()}))
        << c.name;
  }
}

TEST_F(LoadFileTest, FilesMadeByObjcopyLoadEqualToTheBinary) {
  if (std::system("objcopy --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no objcopy";
  const std::string image = RandomBytes(DataBufferSize, 3);
  Put("in.bin", image);
  struct Case {
    const char* options;
    void (*reader)(const LoadTarget&, const Text&, int32_t, uint8_t&);
    bool lineFeedsOnly;
  };
  const Case cases[] = {
      {"-O ihex", LoadIntelHexFile, false},
      {"-O ihex", LoadIntelHexFile, true},
      {"-O ihex --set-start 0x1234", LoadIntelHexFile, false},  // a type 03 record
      {"-O ihex --change-addresses 0x10000", LoadIntelHexFile, false},  // type 04
      {"-O srec", LoadSRecordFile, false},
      {"-O srec", LoadSRecordFile, true},
      {"-O srec --srec-forceS3", LoadSRecordFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << (c.lineFeedsOnly ? " LF" : " CR LF"));
    buffer.DataBuffer.fill(Untouched);
    ClearWindow();
    const std::string command = std::string("objcopy -I binary ") + c.options +
                                " in.bin out.txt" + (c.lineFeedsOnly ? " && sed -i 's/\\r$//' out.txt" : "");
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(Load(c.reader, "OUT.TXT"), 0);
    EXPECT_EQ(BufferBytes(0, DataBufferSize), image);
    EXPECT_EQ(LoadingRow(), Padded(" Loading...  complete"));
    EXPECT_FALSE(loading.LoadAbort);
  }
}

struct TextCase {
  const char* label;
  std::string content;
  int32_t offset;
  int from;
  std::string expected;   // buffer bytes from `from`
  const char* loadingRow; // row 2 after the load
  bool aborted;
};

TEST_F(LoadFileTest, TextFilesLineByLine) {
  // The DOS end-of-file mark: the record before it is stored, the one after it is ignored, and the
  // load still counts as complete.
  const std::string ctrlZ(1, '\x1A');
  // Count 7C: 259 characters, the last data byte beyond the 255 that count.
  std::string longRecord = ":7C000000";
  // The head ":7C000000" takes 9 of the 255 characters that count, leaving 246 digits or 123
  // bytes, for 00 to 7A. The 124th byte, at 7B, is therefore read as 00 instead of 11, and 7C
  // stays untouched.
  for (int i = 0; i < 0x7C; ++i) longRecord += "11";
  longRecord += "FF";
  // In "buffer end" the first record puts 99 at 7FF; the second replaces it with AA before its BB,
  // due at 800, stops the load.
  const TextCase cases[] = {
      {"CR LF", ":0200000011AA00\r\n:02000200BBCC00\r\n", 0, 0, "\x11\xAA\xBB\xCC",
       " Loading...  complete", false},
      {"lone LF", ":0200000011AA00\n:02000200BBCC00\n", 0, 0, "\x11\xAA\xBB\xCC",
       " Loading...  complete", false},
      {"CR only, no end", ":0200000011AA00\r:02000200BBCC00", 0, 0, "\x11\xAA\xBB\xCC",
       " Loading...  complete", false},
      {"after the end record", ":00000001FF\r\n:0100100077\r\n", 0, 0x10, "\x77",
       " Loading...  complete", false},
      {"empty lines", "\r\n\n:0100100077\r\n\r\n", 0, 0x10, "\x77", " Loading...  complete",
       false},
      {"Ctrl-Z", ":0100100077" + ctrlZ + "\r\n:0100110088\r\n", 0, 0x10, "\x77\x55",
       " Loading...  complete", false},
      {"count 7C", longRecord + "\r\n", 0, 0x7A, "\x11\x00\x55"s,
       " Loading...  complete", false},
      {"blank first", " :0100100077\r\n", 0, 0x10, "\x55", " Loading...Invalid file type",
       true},
      {"stops at the bad line", ":0100100077\r\nxyz\r\n:0100110088\r\n", 0, 0x10, "\x77\x55",
       " Loading...Invalid file type", true},
      {"buffer end", ":0107FF0099\r\n:0207FF00AABB\r\n:0100000044\r\n", 0, 0x7FF, "\xAA",
       " Loading...Exceed buffer error", true},
      {"offset", ":0100100077\r\n", 0x100, 0x110, "\x77", " Loading...  complete", false},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    buffer.DataBuffer.fill(Untouched);
    ClearWindow();
    log_.bells = 0;
    Put("in.hex", c.content);
    ASSERT_EQ(Load(LoadIntelHexFile, "IN.HEX", c.offset), 0);
    EXPECT_EQ(BufferBytes(c.from, static_cast<int>(c.expected.size())), c.expected);
    EXPECT_EQ(LoadingRow(), Padded(c.loadingRow));
    // The loop does not reset this flag: "offset" follows an aborted case and expects false, so a
    // reader has to clear it when it starts.
    EXPECT_EQ(loading.LoadAbort, c.aborted);
    // One bell belongs to the end of the load, the second to the error message.
    EXPECT_EQ(log_.bells, c.aborted ? 2 : 1);
    EXPECT_EQ(AttrAt(2, 2) & 0x80, 0) << "rewritten steady";
    if (c.aborted) {
      // " Loading..." fills columns 1 to 11, so column 13 lies inside the message that follows it.
      EXPECT_NE(AttrAt(13, 2) & 0x80, 0) << "the message keeps blinking";
    }
  }
}

TEST_F(LoadFileTest, AReadErrorStopsTheLoadWithCode100) {
  // The process's own memory file opens but cannot be read at offset 0.
  for (auto reader : {LoadIntelHexFile, LoadSRecordFile, LoadBinaryFile}) {
    ClearWindow();
    // Cleared for each reader, so that a true below comes from this load and not from the one
    // before.
    loading.LoadAbort = false;
    // The open succeeded, so the result is 0 and only the message and LoadAbort tell of the failed
    // read.
    EXPECT_EQ(Load(reader, "/PROC/SELF/MEM"), 0);
    EXPECT_EQ(LoadingRow(), Padded(" Loading... Disk Read Error"));
    EXPECT_TRUE(loading.LoadAbort);
  }
  EXPECT_EQ(BufferBytes(0, DataBufferSize), std::string(DataBufferSize, Untouched));
}

}  // namespace

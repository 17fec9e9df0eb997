// The journal lines the full screen's dialogs write: for each dialog and each way it ends,
// the result, the step and address of a failure, the option of a Lock, the range with its
// checksum, and the pulse figures of that operation alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <ostream>

#include "buffer/data_buffer.h"
#include "device/burn_journal.h"
#include "tests/test_program.h"
#include "tests/device_fixture.h"

namespace device_test {
namespace {

using Json = nlohmann::json;

std::string Hex4(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

unsigned Sum(const Image& bytes, unsigned first, unsigned last) {
  return std::accumulate(bytes.begin() + first, bytes.begin() + last + 1, 0u) & 0xFFFF;
}

std::vector<std::string> JournalLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = std::filesystem::exists(path) ? ReadWholeFile(path) : "";
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// A buffer with distinct regions and no FFh, so a wrong range or index changes the checksum.
const std::vector<Fill> Pattern = {
    {"0", "7FF", "5A"}, {"100", "1FF", "A5"}, {"123", "123", "00"}, {"7FF", "7FF", "C3"}};
const Image PatternBuffer = FilledBuffer(Pattern);
// A 1024-byte chip under the Z86E08 device type, the buffer's lower half FFh: the upper
// half's 00h program over it and the verify finds 00h at 0000.
const std::vector<Fill> UpperHalf00 = {{"400", "7FF", "00"}};
// The same chip, buffer halves C7h and EBh: the wrap is seen before the pulse at 0400.
const std::vector<Fill> HalvesC7EB = {{"0", "3FF", "C7"}, {"400", "7FF", "EB"}};

Image WithByte(Image image, size_t at, uint8_t value) {
  image[at] = value;
  return image;
}
// A chip of distinct bytes (none FFh), for Read.
Image DistinctImage() {
  Image chip(BufferSize);
  for (int i = 0; i < BufferSize; ++i) chip[i] = static_cast<uint8_t>(1 + (i * 37 + i / 256) % 254);
  return chip;
}
// The buffer after Read of device first..last into index `at` on (nothing cut).
Image ReadInto(const Image& chip, unsigned first, unsigned last, unsigned at) {
  Image b = BlankImage();
  for (unsigned a = first; a <= last; ++a) b[a - first + at] = chip[a];
  return b;
}

// Keys from an open device menu (Blank highlighted): the dialog's action, after the
// addresses when they are given (SetAddresses ends on the first action item).
std::string Program(const std::string& addresses = "") {
  return DeviceItem(ProgramItem) + (addresses.empty() ? "" : addresses + "<Down>") + "<Enter>";
}
std::string Auto(const std::string& addresses = "") {
  return DeviceItem(ProgramItem) + (addresses.empty() ? "<Up>" : addresses) + "<Enter>";
}
std::string Compare(const std::string& addresses = "") {
  return DeviceItem(CompareItem) + addresses + "<Enter>";
}
std::string Read(const std::string& addresses) {
  return DeviceItem(ReadItem) + addresses + "<Enter>";
}

struct Expected {
  std::string command, option, result, step, address;  // option, step, address: "" absent
  // The range fields; no range: identify, blank and lock lines carry none to check.
  std::optional<std::string> range;
  std::string bufferStart;
  int64_t bytes = 0;
  unsigned checksum = 0;
  int64_t pulses = 0;
  int64_t longestPulseUs = 0;
  int64_t optionPulseUs = 0;  // 0: no option pulse, no field
  int wanted = -1, read = -1;  // at a failing address; -1: not checked
};

struct JournalCase {
  const char* name;
  Image chip;
  std::vector<std::string> weak;  // --sim-weak values
  std::vector<Fill> fills;        // the buffer, through File, Fill
  std::string keys;               // from the open device menu
  Expected line;                  // the journal's last line
  size_t lines = 1;
  std::string_view setup = "";  // keys from the start, leaving the bar on " Program "
  friend void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }
};

class FullScreenJournal : public ::testing::TestWithParam<JournalCase> {};

void ExpectAbsentOr(const Json& entry, const char* field, const std::string& value) {
  if (value.empty()) {
    EXPECT_FALSE(entry.contains(field)) << field << " " << entry.dump();
  } else {
    EXPECT_EQ(entry.value(field, ""), value) << field;
  }
}

TEST_P(FullScreenJournal, EachDialogJournalsItsOwnResult) {
  const JournalCase& c = GetParam();
  ChipFile chip(c.chip);
  const std::string journal = TemporaryPath("journal");
  std::vector<std::string> args = WithChip(chip, {"--journal", journal});
  for (const std::string& w : c.weak) args.insert(args.end(), {"--sim-weak", w});
  const std::string toMenu = c.fills.empty() ? "<Enter>" : FillThenDeviceMenu(c.fills);
  const HeadlessRun run = RunDevice(std::string(c.setup) + toMenu + c.keys, args);
  EXPECT_EQ(run.status, 3);
  const std::vector<std::string> lines = JournalLines(journal);
  std::filesystem::remove(journal);
  ASSERT_EQ(lines.size(), c.lines);
  const Json entry = Json::parse(lines.back());
  const Expected& e = c.line;
  EXPECT_EQ(entry["command"], e.command);
  ExpectAbsentOr(entry, "option", e.option);
  EXPECT_EQ(entry["result"], e.result);
  ExpectAbsentOr(entry, "step", e.step);
  ExpectAbsentOr(entry, "address", e.address);
  EXPECT_FALSE(entry.contains("stopped"));
  EXPECT_FALSE(entry.contains("signal"));
  if (e.range) {
    EXPECT_EQ(entry["range"], *e.range);
    EXPECT_EQ(entry["buffer_start"], e.bufferStart);
    EXPECT_EQ(entry["bytes"], e.bytes);
    EXPECT_EQ(entry["checksum"], Hex4(e.checksum));
  }
  EXPECT_EQ(entry["pulses"], e.pulses);
  if (e.command != "lock") {
    EXPECT_EQ(entry["long_pulses"], 0);
    EXPECT_EQ(entry["longest_pulse_us"], e.longestPulseUs);
  } else if (entry.contains("longest_pulse_us")) {
    EXPECT_EQ(entry["longest_pulse_us"], 0);  // an option pulse is no program pulse
  }
  if (e.optionPulseUs == 0) {
    EXPECT_FALSE(entry.contains("option_pulse_us")) << entry.dump();
  } else {
    EXPECT_EQ(entry.value("option_pulse_us", int64_t{0}), e.optionPulseUs);
  }
  EXPECT_EQ(entry["port"], "LPT1");
  if (e.wanted >= 0) {
    EXPECT_EQ(entry.value("wanted", ""), Hex4(e.wanted).substr(2));
  }
  if (e.read >= 0) {
    EXPECT_EQ(entry.value("read", ""), Hex4(e.read).substr(2));
  }
}

// On the simulator's clock a program pulse lasts exactly its 1 ms, an option pulse its 200.
constexpr int64_t PulseUs = 1000, OptionPulseUs = 200000;
// A byte that holds at the first pulse gets one more; one that never holds gets 25.
constexpr int64_t Held = 2, NeverHeld = 25;
const std::string WholeChip = "0000-07FF";

INSTANTIATE_TEST_SUITE_P(
    Device, FullScreenJournal,
    ::testing::Values(
        // --- Program
        JournalCase{"ProgramOk",
                    BlankImage(),
                    {},
                    Pattern,
                    Program(),
                    {"program", "", "ok", "", "", WholeChip, "0000", 2048,
                     Sum(PatternBuffer, 0, 0x7FF), Held * 2048, PulseUs}},
        JournalCase{"ProgramPartFromABufferOffset",
                    BlankImage(),
                    {},
                    Pattern,
                    Program(SetAddresses(5, "100", "1FF", "123")),
                    {"program", "", "ok", "", "", "0100-01FF", "0123", 256,
                     Sum(PatternBuffer, 0x100, 0x1FF), Held * 256, PulseUs}},
        JournalCase{"ProgramByteThatNeverHolds",
                    BlankImage(),
                    {"123:0"},
                    Pattern,
                    Program(),
                    {"program", "", "failed", "programming", "0123", WholeChip, "0000", 2048,
                     Sum(PatternBuffer, 0, 0x7FF), Held * 0x123 + NeverHeld, PulseUs}},
        JournalCase{"ProgramVerifyFailsAt0000",
                    BlankImage(1024),
                    {},
                    UpperHalf00,
                    Program(),
                    {"program", "", "failed", "verify", "0000", WholeChip, "0000", 2048,
                     Sum(FilledBuffer(UpperHalf00), 0, 0x7FF), Held * 2048, PulseUs}},
        JournalCase{"ProgramWrappedCounter",
                    BlankImage(1024),
                    {},
                    HalvesC7EB,
                    Program(),
                    {"program", "", "failed", "device type", "0400", WholeChip, "0000", 2048,
                     Sum(FilledBuffer(HalvesC7EB), 0, 0x7FF), Held * 1024, PulseUs}},
        // --- Auto Program: each step, and the protect pulse at the end
        JournalCase{"AutoOk",
                    BlankImage(),
                    {},
                    Pattern,
                    Auto(SetAddresses(5, "100", "1FF", "100")),
                    {"auto", "", "ok", "", "", "0100-01FF", "0100", 256,
                     Sum(PatternBuffer, 0x100, 0x1FF), Held * 256 + 1, PulseUs, OptionPulseUs}},
        JournalCase{"AutoBlankCheckFails",
                    WithByte(BlankImage(), 0x7FF, 0x00),
                    {},
                    Pattern,
                    Auto(SetAddresses(5, "0", "FF", "")),
                    {"auto", "", "failed", "blank check", "07FF", "0000-00FF", "0000", 256,
                     Sum(PatternBuffer, 0, 0xFF), 0, 0}},
        JournalCase{"AutoProgrammingFails",
                    BlankImage(),
                    {"123:0"},
                    Pattern,
                    Auto(),
                    {"auto", "", "failed", "programming", "0123", WholeChip, "0000", 2048,
                     Sum(PatternBuffer, 0, 0x7FF), Held * 0x123 + NeverHeld, PulseUs}},
        JournalCase{"AutoVerifyFails",
                    BlankImage(1024),
                    {},
                    UpperHalf00,
                    Auto(),
                    {"auto", "", "failed", "verify", "0000", WholeChip, "0000", 2048,
                     Sum(FilledBuffer(UpperHalf00), 0, 0x7FF), Held * 2048, PulseUs}},
        JournalCase{"AutoWrappedCounter",
                    BlankImage(1024),
                    {},
                    HalvesC7EB,
                    Auto(),
                    {"auto", "", "failed", "device type", "0400", WholeChip, "0000", 2048,
                     Sum(FilledBuffer(HalvesC7EB), 0, 0x7FF), Held * 1024, PulseUs}},
        // --- Compare
        JournalCase{"CompareOk",
                    PatternBuffer,
                    {},
                    Pattern,
                    Compare(),
                    {"verify", "", "ok", "", "", WholeChip, "0000", 2048,
                     Sum(PatternBuffer, 0, 0x7FF), 0, 0}},
        JournalCase{"CompareFails",
                    WithByte(PatternBuffer, 0x456, 0x11),
                    {},
                    Pattern,
                    Compare(SetAddresses(4, "400", "4FF", "")),
                    {"verify", "", "failed", "verify", "0456", "0400-04FF", "0000", 256,
                     Sum(PatternBuffer, 0x400, 0x4FF), 0, 0, 0, PatternBuffer[0x456], 0x11}},
        // --- Blank check
        JournalCase{"BlankOk",
                    BlankImage(),
                    {},
                    {},
                    DeviceItem(BlankItem),
                    {"blank", "", "ok", "", "", std::nullopt, ""}},
        JournalCase{"BlankFails",
                    WithByte(BlankImage(), 0x5A3, 0x00),
                    {},
                    {},
                    DeviceItem(BlankItem),
                    {"blank", "", "failed", "blank check", "05A3", std::nullopt, "", 0, 0, 0, 0, 0,
                     0xFF, 0x00}},
        JournalCase{"BlankFailsAt0000",
                    WithByte(BlankImage(), 0, 0x00),
                    {},
                    {},
                    DeviceItem(BlankItem),
                    {"blank", "", "failed", "blank check", "0000", std::nullopt, ""}},
        // --- Read: the checksum is the dialog's, of the buffer after the read
        JournalCase{"ReadTopPart",
                    DistinctImage(),
                    {},
                    {},
                    Read(SetAddresses(4, "100", "7FF", "100")),
                    {"read", "", "ok", "", "", "0100-07FF", "0100", 0x700,
                     Sum(DistinctImage(), 0x100, 0x7FF), 0, 0}},
        JournalCase{"ReadIntoAnotherBufferStart",
                    DistinctImage(),
                    {},
                    {},
                    Read(SetAddresses(4, "100", "1FF", "0")),
                    {"read", "", "ok", "", "", "0100-01FF", "0000", 256,
                     Sum(ReadInto(DistinctImage(), 0x100, 0x1FF, 0), 0x100, 0x1FF), 0, 0}},
        // --- Lock
        JournalCase{"LockProtect",
                    BlankImage(),
                    {},
                    {},
                    DeviceItem(LockItem) + "1<Enter>",
                    {"lock", "protect", "ok", "", "", std::nullopt, "", 0, 0, 1, 0, OptionPulseUs}},
        JournalCase{
            "LockLowNoise",
            BlankImage(),
            {},
            {},
            DeviceItem(LockItem) + "2<Enter>",
            {"lock", "lownoise", "ok", "", "", std::nullopt, "", 0, 0, 1, 0, OptionPulseUs}},
        // --- the figures of each operation, not of one before it: a Compare after a Program
        // or a Lock gave no pulse; a Program after a Lock has no option pulse; a Lock after a
        // Program has one pulse.
        JournalCase{"CompareAfterProgram",
                    BlankImage(),
                    {},
                    Pattern,
                    Program() + "x<Esc><Up><Up><Enter><Enter>",
                    {"verify", "", "ok", "", "", WholeChip, "0000", 2048,
                     Sum(PatternBuffer, 0, 0x7FF), 0, 0},
                    2},
        JournalCase{"ProgramAfterLock",
                    BlankImage(),
                    {},
                    Pattern,
                    DeviceItem(LockItem) + "2<Enter>x<Up><Enter><Enter>",
                    {"program", "", "ok", "", "", WholeChip, "0000", 2048,
                     Sum(PatternBuffer, 0, 0x7FF), Held * 2048, PulseUs},
                    2},
        JournalCase{"CompareAfterLock",
                    BlankImage(),
                    {},
                    {},
                    DeviceItem(LockItem) + "2<Enter>x<Up><Up><Up><Enter><Enter>",
                    {"verify", "", "ok", "", "", WholeChip, "0000", 2048,
                     Sum(BlankImage(), 0, 0x7FF), 0, 0},
                    2},
        JournalCase{"LockAfterProgram",
                    BlankImage(),
                    {},
                    Pattern,
                    Program() + "x<Esc><Down><Enter>1<Enter>",
                    {"lock", "protect", "ok", "", "", std::nullopt, "", 0, 0, 1, 0, OptionPulseUs},
                    2}),
    [](const auto& info) { return info.param.name; });

// The checksum of a range that ends past the buffer (a dialog's end address may be typed
// up to FFFF) sums the buffer to its last index and reads nothing beyond it.
TEST(FullScreenJournal, TheRangeChecksumStopsAtTheBufferEnd) {
  for (unsigned i = 0; i < DataBufferSize; ++i) buffer.DataBuffer[i] = static_cast<uint8_t>(i * 7);
  buffer.EditTop = 0x123;  // what lies next to the buffer is not 0 either
  buffer.CheckSum = 0x1234;
  struct Case {
    uint16_t start, end;
    unsigned sum;
  };
  const Image bytes(buffer.DataBuffer.begin(), buffer.DataBuffer.end());
  for (const Case& c :
       {Case{0x700, 0x7FF, Sum(bytes, 0x700, 0x7FF)}, Case{0x700, 0x800, Sum(bytes, 0x700, 0x7FF)},
        Case{0x7F0, 0xFFFF, Sum(bytes, 0x7F0, 0x7FF)}, Case{0x900, 0xFFFF, 0}}) {
    ChipOperation operation;
    operation.start = c.start;
    operation.end = c.end;
    operation.bufferStart = c.start;
    EXPECT_EQ(RangeChecksum(operation, buffer.DataBuffer), c.sum) << Hex4(c.start) << "-" << Hex4(c.end);
  }
}

}  // namespace
}  // namespace device_test

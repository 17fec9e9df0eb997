// Batch mode as a script sees it: the real binary run on the simulator, its exit status, its
// result on standard output (parsed as JSON where asked), its messages, the chip it leaves,
// its trace, the journal and the serial file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "device/sha256.h"
#include "tests/batch_fixture.h"
#include "tests/device_fixture.h"
#include "tests/headless_run.h"

namespace batch_test {
namespace {

using device_test::BlankImage;
using device_test::ChipFile;
using device_test::Image;
using Json = nlohmann::json;

// --- each command: success and failure, status and result line ---------------------------

struct CommandCase {
  // Printed by PrintTo, so that a failing case appears under this name and not as a dump of the
  // structure.
  const char* name;
  std::vector<std::string> args;  // the chip and --sim are added; FILE stands for the input
  Image chip;                     // before the run
  // Each value becomes a --sim-weak option of its own. The part before the colon is the
  // hexadecimal address of the cell that will not hold.
  std::vector<std::string> weak;  // --sim-weak values
  int status;
  // Compared as a prefix, so a case can stop before the parts it does not pin down, such as the
  // checksum.
  std::string resultStart;        // the result line begins so
  std::string message;            // standard error holds this ("" : nothing)
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

// Takes the image by value, so the caller's copy stays as it was and calls can be nested inside a
// case. The index is not checked and must lie inside the image.
Image WithByte(Image image, size_t at, uint8_t value) {
  image[at] = value;
  return image;
}

// The input file of every case: 16 bytes of the pattern at 0000.
const Image Input = Pattern(16);
// Lays the bytes over an erased chip from address 0000. They must not be longer than the chip
// image, as the copy does not check.
Image Programmed(const Image& bytes) {
  Image chip = BlankImage();
  std::copy(bytes.begin(), bytes.end(), chip.begin());
  return chip;
}

// Every case gets a chip file and an input file of its own, so none sees what another left behind.
class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, EndsWithItsStatusAndOneResultLine) {
  const CommandCase& c = GetParam();
  ChipFile chip(c.chip);
  TempFile input("input.hex", HexFile(Input));
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a == "FILE" ? input.Path() : a);
  args.insert(args.end(), {"--sim", "--sim-chip", chip.Path()});
  for (const std::string& w : c.weak) args.insert(args.end(), {"--sim-weak", w});
  const ProcessRun run = RunBinary(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  const std::vector<std::string> out = SplitLines(run.out);
  ASSERT_EQ(out.size(), 1u) << run.out;
  EXPECT_EQ(out[0].substr(0, c.resultStart.size()), c.resultStart) << out[0];
  if (c.message.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batch, Command,
    ::testing::Values(
        CommandCase{"IdentifyFindsTheAdapter", {"identify"}, BlankImage(), {}, 0, "identify: ok, LPT1", ""},
        CommandCase{"BlankOnABlankChip", {"blank"}, BlankImage(), {}, 0, "blank: ok", ""},
        CommandCase{"BlankNamesTheFirstByteInUse", {"blank"}, WithByte(BlankImage(), 0x5A3, 0x3C), {},
                    1, "blank: failed at blank check, address 05A3: wanted FF, read 3C, ", ""},
        CommandCase{"VerifyAMatchingChip", {"verify", "FILE", "--range", "0-F"}, Programmed(Input), {},
                    0, "verify: ok, 16 bytes, checksum ", ""},
        CommandCase{"VerifyNamesTheFirstDifference", {"verify", "FILE", "--range", "0-F"},
                    WithByte(Programmed(Input), 9, 0x00), {}, 1,
                    "verify: failed at verify, address 0009: wanted 42, read 00, 16 bytes", ""},
        CommandCase{"ProgramAndVerify", {"program", "FILE", "--range", "0-F"}, BlankImage(), {}, 0,
                    "program: ok, 16 bytes", ""},
        CommandCase{"ProgramStopsAtAByteThatWillNotHold", {"program", "FILE", "--range", "0-F"},
                    BlankImage(), {"6:0"}, 1,
                    "program: failed at programming, address 0006: wanted 2D, read ", ""},
        CommandCase{"AutoProgram", {"auto", "FILE"}, BlankImage(), {}, 0, "auto: ok, 2048 bytes", ""},
        CommandCase{"AutoStopsOnANotBlankChip", {"auto", "FILE"}, WithByte(BlankImage(), 0x7FF, 0),
                    {}, 1, "auto: failed at blank check, address 07FF", ""},
        CommandCase{"LockProtect", {"lock", "protect"}, BlankImage(), {}, 0, "lock protect: ok", ""},
        CommandCase{"LockLowNoise", {"lock", "lownoise"}, BlankImage(), {}, 0, "lock lownoise: ok", ""},
        CommandCase{"NoAdapter", {"blank", "--sim-adapter", "0"}, BlankImage(), {}, 3,
                    "blank: failed at identify", "no adapter answered on LPT1: check the cable"},
        // Every port searched is named, with what to do.
        CommandCase{"NoAdapterOnEitherPort", {"blank", "--sim-ports", "2", "--sim-adapter", "0"},
                    BlankImage(), {}, 3, "blank: failed at identify",
                    "z8prog: no adapter answered on LPT1 or LPT2: check the cable and the "
                    "adapter's supply, name the adapter's port with --port, or see what each "
                    "port answers with z8prog --check-ports\n"},
        CommandCase{"NoAdapterOnTheNamedPort",
                    {"blank", "--port", "LPT2", "--sim-ports", "2", "--sim-adapter", "1"},
                    BlankImage(), {}, 3, "blank: failed at identify",
                    "no adapter answered on LPT2: check the cable"},
        CommandCase{"AnAbsentPort", {"identify", "--port", "LPT2"}, BlankImage(), {}, 5,
                    "identify: failed at identify",
                    "z8prog: LPT2: there is no such port; the system lists LPT1\n"}));

// The command's own report is not trusted here: memory and option bits are read back from the chip
// file after the run.
TEST(Batch, TheChipHoldsWhatTheCommandsReport) {
  ChipFile chip;
  TempFile input("image.hex", HexFile(Pattern(2048)));
  ASSERT_EQ(RunBinary(Args({"auto", input.Path()}, chip)).status, 0);
  EXPECT_EQ(chip.Memory(), Pattern(2048));
  // Auto goes beyond programming and verifying: it leaves the protect option set, and that one
  // alone.
  EXPECT_EQ(chip.Options(), device_test::ProtectOnly);

  // A second chip is needed, since the first already has its protect option set and could not end
  // with low noise alone.
  ChipFile lowNoise;
  ASSERT_EQ(RunBinary(Args({"lock", "lownoise"}, lowNoise)).status, 0);
  EXPECT_EQ(lowNoise.Options(), device_test::LowNoiseOnly);
  EXPECT_EQ(lowNoise.Memory(), BlankImage());
}

// The last address is programmed and checked as every other: a byte there that will not
// hold fails the command at 07FF, with programming and with verify.
TEST(Batch, AByteAtTheTopAddressThatWillNotHoldFailsThere) {
  TempFile input("image.hex", HexFile(Pattern(2048)));
  ChipFile chip;
  std::vector<std::string> args = Args({"program", input.Path()}, chip);
  // 7FF is the last of the 2048 addresses 0000-07FF, where a loop that ended one short would pass
  // unnoticed. The option is added after Args has put the chip's own options in place.
  args.insert(args.end(), {"--sim-weak", "7FF:0"});
  const ProcessRun program = RunBinary(args);
  EXPECT_EQ(program.status, 1) << program.err;
  EXPECT_EQ(program.out.rfind("program: failed at programming, address 07FF: wanted ", 0), 0u)
      << program.out;

  // The chip matches the file everywhere but in its last cell, which is still erased, so verify
  // has to reach 07FF to find the one difference.
  ChipFile almost(WithByte(Pattern(2048), 0x7FF, 0xFF));
  const ProcessRun verify = RunBinary(Args({"verify", input.Path()}, almost));
  EXPECT_EQ(verify.status, 1) << verify.err;
  EXPECT_EQ(verify.out.rfind("verify: failed at verify, address 07FF: wanted ", 0), 0u) << verify.out;
}

// The buffer starts erased: bytes that no file reaches are programmed as FFh, which leaves
// them blank, and a Z86E04 takes a file of its size.
TEST(Batch, BytesNoFileReachesStayErased) {
  // The chip image has 1024 bytes, the size of a Z86E04, and must agree with the --device option
  // below. Without a range the command then covers 0000-03FF.
  ChipFile chip(BlankImage(1024));
  TempFile input("part.hex", HexFile(Pattern(4), 0x100));
  const ProcessRun run = RunBinary(Args({"program", input.Path(), "--device", "z86e04"}, chip));
  ASSERT_EQ(run.status, 0) << run.err;
  Image expected = BlankImage(1024);
  // copy_n needs just a start and a count. Taking begin() and end() from two calls of Pattern
  // would mix iterators of two different temporary vectors.
  std::copy_n(Pattern(4).begin(), 4, expected.begin() + 0x100);
  EXPECT_EQ(chip.Memory(), expected);
}

// read writes the range in each format so that the program's own readers take it back.
TEST(Batch, ReadWritesEachFormatThatProgramTakesBack) {
  const Image image = Pattern(2048);
  ChipFile source(image);
  // The extension picks the format, for read when it writes the file and again for program when it
  // loads it, so neither command needs --format.
  for (const char* name : {"out.hex", "out.s19", "out.bin"}) {
    TempFile out(name, {}, false);
    const ProcessRun read = RunBinary(Args({"read", out.Path(), "--range", "100-17F"}, source));
    ASSERT_EQ(read.status, 0) << name << ": " << read.err;
    // A fresh chip for each format: on a reused one, the bytes of the format before could hide a
    // file that loads nothing.
    ChipFile copy;
    const ProcessRun program =
        RunBinary(Args({"program", out.Path(), "--range", "100-17F"}, copy));
    ASSERT_EQ(program.status, 0) << name << ": " << program.err;
    // 100-17F is 0x80 bytes, so the copy ends at 0x180. The cells outside the range must still be
    // erased.
    Image expected = BlankImage();
    std::copy(image.begin() + 0x100, image.begin() + 0x180, expected.begin() + 0x100);
    EXPECT_EQ(copy.Memory(), expected) << name;
  }
  TempFile binary("raw.bin", {}, false);
  ASSERT_EQ(RunBinary(Args({"read", binary.Path(), "--range", "10-13"}, source)).status, 0);
  // A binary file carries no addresses: the four bytes from 0010-0013 stand at its start, with no
  // filling for the addresses below them.
  EXPECT_EQ(binary.Content(), std::string(image.begin() + 0x10, image.begin() + 0x14));
}

TEST(Batch, ABinaryFileLoadsItsOddOrEvenBytes) {
  // Offsets count from 0, so the odd bytes are 22 and 44 (offsets 1 and 3) and the even ones 11
  // and 33 (offsets 0 and 2). Either way four bytes in the file become two on the chip, at 0000
  // and 0001.
  TempFile input("pairs.bin", std::string("\x11\x22\x33\x44", 4));
  for (const auto& [method, first, second] :
       {std::tuple{"odd", 0x22, 0x44}, std::tuple{"even", 0x11, 0x33}}) {
    ChipFile chip;
    const ProcessRun run =
        RunBinary(Args({"program", input.Path(), "--load", method, "--range", "0-1"}, chip));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(chip.Memory()[0], first) << method;
    EXPECT_EQ(chip.Memory()[1], second) << method;
  }
}

// --- the command line ----------------------------------------------------------------------

TEST(Batch, ABadCommandLineIsNamedAndRunsNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"program"},
      {"lock", "forever"},
      {"blank", "--range", "10-5"},
      {"blank", "--range", "0-800"},
      {"blank", "--device", "z86e04", "--range", "0-400"},
      {"program", "x.hex", "--at", "7F0"},
      {"program", "x.txt"},
      {"program", "x.hex", "--format", "coff"},
      {"program", "x.hex", "--load", "odd"},
      {"blank", "--serial", "10:2:n"},
      {"program", "x.hex", "--serial", "10:5:n"},
      {"program", "x.hex", "--range", "0-F", "--serial", "20:1:n"},
      {"blank", "--port", "LPT4"},
      {"blank", "--port", "/dev/parport0", "--sim"},
      {"blank", "--keys", "x"},
      {"blank", "extra"},
      {"blank", "--sim-ports", "2"},
      // options the command would not use
      {"blank", "--range", "0-10"},
      {"identify", "--at", "10"},
      {"lock", "protect", "--range", "0-F"},
      {"blank", "--format", "ihex"},
      {"read", "x.bin", "--load", "odd"},
      {"lock", "lownoise", "--serial", "10:1:n"},
  };
  for (const auto& args : cases) {
    const std::string trace = TemporaryPath("trace");
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--trace", trace});
    const ProcessRun run = RunBinary(all);
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(run.status, 2) << line;
    EXPECT_EQ(run.out, "") << line;
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << line << run.err;
    EXPECT_FALSE(std::filesystem::exists(trace)) << line;
    std::filesystem::remove(trace);
  }
}

TEST(Batch, HelpListsTheCommands) {
  // The inner vectors are spelled out because the loop has to deduce one element type from the
  // braces, which nested bare braces do not give.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               std::vector<std::string>{"auto", "--help"}}) {
    const ProcessRun run = RunBinary(args);
    EXPECT_EQ(run.status, 0);
    // Help that follows a command is still the list of all commands, so both forms are checked
    // against the same words.
    for (const char* command : {"identify", "blank", "read OUT", "verify FILE", "program FILE",
                                "auto FILE", "lock protect"})
      EXPECT_NE(run.out.find(command), std::string::npos) << args[0] << ": " << command;
  }
}

// --- strict loading: nothing reaches the chip ---------------------------------------------

struct RefusalCase {
  const char* name;
  const char* file;     // file name, its extension choosing the format
  std::string content;
  // Added at the end of the command line, for instance to choose the smaller device, which turns
  // an address that fits a Z86E08 into one outside.
  std::vector<std::string> more;
  // Looked for directly behind the input's path, so ":3: bad checksum" fixes the line number as
  // well as the reason.
  std::string message;  // after "FILE"
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no state; it ties the refusal cases to the one test body below.
class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesFileLineAndReasonAndSendsNothing) {
  const RefusalCase& c = GetParam();
  ChipFile chip;
  TempFile input(c.file, c.content);
  TempFile trace("trace", {}, false);
  std::vector<std::string> args = {"auto", input.Path(), "--sim", "--sim-chip", chip.Path(),
                                   "--trace", trace.Path()};
  args.insert(args.end(), c.more.begin(), c.more.end());
  const ProcessRun run = RunBinary(args);
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find(input.Path() + c.message), std::string::npos) << run.err;
  EXPECT_EQ(CountLines(SplitLines(trace.Content()), "out "), 0) << "the adapter was touched";
  EXPECT_EQ(SplitLines(run.out).size(), 1u);
  EXPECT_EQ(chip.Memory(), BlankImage());
}

INSTANTIATE_TEST_SUITE_P(
    Batch, Refusal,
    ::testing::Values(
        RefusalCase{"BadChecksum", "a.hex", ":0300300002337A1F\r\n:00000001FF\r\n", {},
                    ":1: bad checksum"},
        RefusalCase{"BadChecksumOnALaterLine", "a.hex",
                    ":0300300002337A1E\n\n:0300400002337A1E\r\n", {}, ":3: bad checksum"},
        RefusalCase{"OutsideTheDevice", "a.hex", ":01080000AA4D\r\n", {},
                    ":1: data outside the device at address 0800"},
        RefusalCase{"OutsideTheSmallerDevice", "a.hex", ":0104000055A6\r\n:00000001FF\r\n",
                    {"--device", "z86e04"}, ":1: data outside the device at address 0400"},
        RefusalCase{"UnparseableRecord", "a.hex", ":0100000012ED\r\n:03003000ZZ337A1E\r\n:00000001FF\r\n", {},
                    ":2: a character that is not a hexadecimal digit"},
        // A file cut short, or two files run together: what the author meant is unknown.
        RefusalCase{"NoEndRecord", "a.hex", ":0100000012ED\r\n", {},
                    ": no end record (:00000001FF), the file may be cut short"},
        RefusalCase{"RecordAfterTheEnd", "a.hex", ":0100000012ED\r\n:00000001FF\r\n:0100010012EC\r\n",
                    {}, ":3: a record after the end record (line 2)"},
        RefusalCase{"ShortRecord", "a.hex", ":0300300002\r\n", {},
                    ":1: the record's length does not match its count"},
        RefusalCase{"NotARecord", "a.hex", "hello\r\n", {}, ":1: not an Intel HEX record"},
        RefusalCase{"ExtendedAddress", "a.hex", ":020000040001F9\r\n", {},
                    ":1: an extended address other than 0"},
        RefusalCase{"NoData", "a.hex", ":00000001FF\r\n", {}, ": holds no data"},
        RefusalCase{"SRecordBadChecksum", "a.s19", "S1060030AABBCC99\r\n", {}, ":1: bad checksum"},
        RefusalCase{"SRecordOutside", "a.s19", "S2060008001122BE\r\n", {},
                    ":1: data outside the device at address 0800"},
        RefusalCase{"SRecordNoData", "a.s19", "S9030000FC\r\n", {}, ": holds no data"},
        RefusalCase{"EmptyBinary", "a.bin", "", {}, ": holds no data"},
        RefusalCase{"BinaryTooLarge", "a.bin", std::string(1025, 'x'), {"--device", "z86e04"},
                    ": data outside the device"},
        RefusalCase{"MissingFile", "gone.hex", "", {"--format", "ihex"}, ""},
        // Which of two values the author meant cannot be known.
        RefusalCase{"OverlappingRecords", "a.hex",
                    ":020010001122BB\r\n\r\n:0100110033BB\r\n:00000001FF\r\n", {},
                    ":3: address 0011 given twice with different values (first at line 1)"},
        RefusalCase{"OverlappingSRecords", "a.s19", "S104001011DA\r\nS104001022C9\r\n", {},
                    ":2: address 0010 given twice with different values (first at line 1)"}));

// The same value given twice is no conflict.
TEST(Batch, RecordsThatRepeatAValueAreAccepted) {
  // The first record puts 11 at 0010 and 22 at 0011; the second gives 0011 the value 22 again.
  // Both checksums are right, so the repeated address is the one thing under test.
  TempFile input("twice.hex", ":020010001122BB\r\n:0100110022CC\r\n:00000001FF\r\n");
  ChipFile chip;
  const ProcessRun run = RunBinary(Args({"program", input.Path(), "--range", "10-11"}, chip));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(chip.Memory()[0x11], 0x22);
}

// A folder or a device named as the input file is said to be one, before the chip; a
// regular file behind a symbolic link is read as any other.
TEST(Batch, AnInputThatIsNoRegularFileSaysWhatItIs) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  const struct {
    std::string file, format, message;
  } cases[] = {
      {folder, "ihex", "z8prog: " + folder + ": is a folder\n"},
      {"/dev/zero", "bin", "z8prog: /dev/zero: is a device, not a file\n"},
  };
  for (const auto& c : cases) {
    ChipFile chip;
    TempFile trace("trace", {}, false);
    const ProcessRun run = RunBinary(
        Args({"auto", c.file, "--format", c.format, "--trace", trace.Path()}, chip));
    EXPECT_EQ(run.status, 4) << c.file;
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(CountLines(SplitLines(trace.Content()), "out "), 0) << c.file;
  }
  TempFile input("image.hex", HexFile(Pattern(16)));
  const std::string link = TemporaryPath("link") + ".hex";
  std::filesystem::create_symlink(input.Path(), link);
  ChipFile chip;
  const ProcessRun run = RunBinary(Args({"program", link, "--range", "0-F"}, chip));
  std::filesystem::remove(link);
  EXPECT_EQ(run.status, 0) << run.err;
}

// --- the same driver sequences as the full screen -----------------------------------------

std::vector<std::string> PortEvents(const std::vector<std::string>& trace) {
  std::vector<std::string> events;
  for (const std::string& line : trace)
    if (line != "bell") events.push_back(line);
  return events;
}

TEST(Batch, AutoDrivesTheAdapterAsTheFullScreensAutoProgram) {
  using namespace device_test;
  const std::vector<Fill> fills = {{"0", "7FF", "5A"}, {"100", "1FF", "A5"}, {"7FF", "7FF", "C3"}};
  // Full screen: fill, Program dialog, range 0100-01FF, Auto Program, a key, then Quit.
  ChipFile screenChip;
  TempFile screenJournal("journal", {}, false);
  const HeadlessRun screen =
      RunDevice(FillThenDeviceMenu(fills) + DeviceItem(ProgramItem) +
                    SetAddresses(5, "100", "1FF", "100") + "<Enter>x<Esc><Left><Enter>",
                WithChip(screenChip, {"--journal", screenJournal.Path()}));
  ASSERT_EQ(screen.status, 0);

  ChipFile batchChip;
  TempFile input("image.hex", HexFile(FilledBuffer(fills)));
  TempFile trace("trace", {}, false);
  const ProcessRun batch = RunBinary({"auto", input.Path(), "--range", "100-1FF", "--sim",
                                      "--sim-chip", batchChip.Path(), "--trace", trace.Path()});
  ASSERT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(PortEvents(SplitLines(trace.Content())), PortEvents(screen.trace));
  EXPECT_EQ(batchChip.Memory(), screenChip.Memory());
  EXPECT_EQ(batchChip.Options(), screenChip.Options());

  // The full screen journals its Auto Program as batch mode does.
  const std::vector<std::string> lines = SplitLines(screenJournal.Content());
  ASSERT_EQ(lines.size(), 1u);
  const Json entry = Json::parse(lines[0]);
  EXPECT_EQ(entry["command"], "auto");
  EXPECT_EQ(entry["result"], "ok");
  EXPECT_EQ(entry["range"], "0100-01FF");
}

// A Z86E04 in the socket under the default device type Z86E08 (its address counter wraps at
// 0400): program and auto stop before 0400 with status 1, naming the device type in the
// result, the message and the journal; 0000-03FF hold the file and cell 0000 has not been
// pulsed with 0400's EBh (which would turn its C7h into C3h). Auto drives the adapter as the
// full screen's Auto Program does.
TEST(Batch, AZ86E04UnderTheZ86E08DeviceTypeStopsBefore0400) {
  using namespace device_test;
  const std::vector<Fill> fills = {{"0", "3FF", "C7"}, {"400", "7FF", "EB"}};
  ChipFile screenChip(BlankImage(1024));
  const HeadlessRun screen =
      RunDevice(FillThenDeviceMenu(fills) + DeviceItem(ProgramItem) +
                    "<Up><Enter>x<Esc><Left><Enter>",
                WithChip(screenChip));
  ASSERT_EQ(screen.status, 0);
  EXPECT_EQ(screenChip.Memory(), Image(1024, 0xC7));

  TempFile input("image.hex", HexFile(FilledBuffer(fills)));
  for (const std::string command : {"program", "auto"}) {
    SCOPED_TRACE(command);
    ChipFile chip(BlankImage(1024));
    TempFile journal("journal", {}, false);
    TempFile trace("trace", {}, false);
    const ProcessRun run = RunBinary(Args(
        {command, input.Path(), "--journal", journal.Path(), "--trace", trace.Path()}, chip));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.rfind(command + ": failed at device type, address 0400, 2048 bytes, ", 0),
              0u)
        << run.out;
    EXPECT_EQ(run.err,
              "z8prog: the chip looks like a Z86E04 (its address counter wraps at 0400): "
              "0000-03FF are programmed, nothing from 0400 on; select Z86E04 with --device "
              "z86e04\n");
    EXPECT_EQ(chip.Memory(), Image(1024, 0xC7));
    EXPECT_EQ(chip.Options(), NoOptions);
    const std::vector<std::string> lines = SplitLines(journal.Content());
    ASSERT_EQ(lines.size(), 1u);
    const Json entry = Json::parse(lines[0]);
    EXPECT_EQ(entry["result"], "failed");
    EXPECT_EQ(entry["step"], "device type");
    EXPECT_EQ(entry["address"], "0400");
    EXPECT_EQ(entry["pulses"], 2 * 1024);
    if (command == "auto") {
      EXPECT_EQ(PortEvents(SplitLines(trace.Content())), PortEvents(screen.trace));
    }
  }
}

// The full screen journals what its dialogs run: a failed blank check with its address.
TEST(Batch, TheFullScreenJournalsItsDeviceOperations) {
  using namespace device_test;
  ChipFile chip(WithByte(BlankImage(), 0x5A3, 0x00));
  TempFile journal("journal", {}, false);
  const HeadlessRun run =
      RunDevice("<Enter><Enter>x<Esc><Left><Enter>", WithChip(chip, {"--journal", journal.Path()}));
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> lines = SplitLines(journal.Content());
  ASSERT_EQ(lines.size(), 1u);
  const Json entry = Json::parse(lines[0]);
  EXPECT_EQ(entry["command"], "blank");
  EXPECT_EQ(entry["result"], "failed");
  EXPECT_EQ(entry["step"], "blank check");
  EXPECT_EQ(entry["address"], "05A3");
  EXPECT_EQ(entry["port"], "LPT1");
}

// --- results for scripts --------------------------------------------------------------------

TEST(Batch, JsonResultsParse) {
  ChipFile chip;
  TempFile input("image.hex", HexFile(Pattern(16)));
  const ProcessRun ok = RunBinary(Args({"program", input.Path(), "--range", "0-F", "--json"}, chip));
  ASSERT_EQ(ok.status, 0) << ok.err;
  const Json good = Json::parse(ok.out);
  EXPECT_EQ(good["command"], "program");
  EXPECT_EQ(good["result"], "ok");
  // The step is given when a command fails, so a script can take its absence as part of a good
  // result.
  EXPECT_FALSE(good.contains("step"));
  // The checksum is the plain sum of the range's bytes: F0h and 20h, for example, would give 0110.
  // Sixteen bytes come to 0FF0h at most, so four digits hold it and the buffer has room to spare.
  unsigned sum = 0;
  for (uint8_t b : Pattern(16)) sum += b;
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%04X", sum);
  EXPECT_EQ(good["checksum"], checksum);
  EXPECT_TRUE(good["seconds"].is_number());
  // The digest of the file as coreutils computes it, apart from the program's own code.
  const ProcessRun digest = RunProcess({"/usr/bin/sha256sum", input.Path()});
  ASSERT_EQ(digest.status, 0) << digest.err;
  // sha256sum prints 64 hexadecimal digits and then the file name. The digest is that of the file
  // as stored, the HEX text, and not of the bytes it loads.
  EXPECT_EQ(good["sha256"], digest.out.substr(0, 64));

  // The temporary chip lives to the end of the full expression, so it outlasts the run that uses
  // it. It is blank, so the first address already differs from the file.
  const ProcessRun bad = RunBinary(Args({"verify", input.Path(), "--range", "0-F", "--json"},
                                        ChipFile(BlankImage())));
  EXPECT_EQ(bad.status, 1);
  const Json failed = Json::parse(bad.out);
  EXPECT_EQ(failed["result"], "failed");
  EXPECT_EQ(failed["step"], "verify");
  // A string of four hexadecimal digits and not a number, so a script has to convert it before it
  // can calculate.
  EXPECT_EQ(failed["address"], "0000");
}

TEST(Batch, Sha256OfKnownTexts) {
  const auto hash = [](std::string_view text) {
    return Sha256Hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  EXPECT_EQ(hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This text is 56 bytes long. With the padding byte and the eight length bytes it no longer fits
  // one 64-byte block, so it tests the step to a second block.
  EXPECT_EQ(hash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// The value last written to latch `latch` in a trace: the data byte that stands on the lines
// when the control register takes the latch's write code.
int LastLatchValue(const std::vector<std::string>& trace, int latch) {
  // Indexed by the latch number, 1 to 5; the empty entry fills place 0, which is no latch.
  static constexpr const char* WriteCodes[] = {"", "05", "0D", "0F", "06", "0E"};
  const std::string strobe = std::string("out 037A ") + WriteCodes[latch];
  // The data lines keep their value between strobes, so data is carried from line to line and
  // copied to value when the strobe comes. For latch 4, "out 0378 01" followed by "out 037A 06"
  // gives 1; a later data write without that strobe changes nothing.
  int data = -1, value = -1;
  for (const std::string& line : trace) {
    if (line.rfind("out 0378 ", 0) == 0) data = std::stoi(line.substr(9), nullptr, 16);
    if (line == strobe) value = data;
  }
  return value;
}

// SIGTERM in the middle of programming: status 128 + 15, the programming voltage and the
// supply off, and the chip's journal line written.
TEST(Batch, AStopSignalParksTheAdapterAndJournalsTheChip) {
  ChipFile chip;
  TempFile input("image.hex", HexFile(Pattern(2048)));
  TempFile journal("journal", {}, false);
  TempFile trace("trace", {}, false);
  bool sent = false;
  int status = -1;
  const std::string shown =
      RunOnTerminal(Args({"program", input.Path(), "--real-time", "--journal", journal.Path(),
                          "--trace", trace.Path()},
                         chip),
                    status, [&](pid_t child, const std::string& output) {
                  if (!sent && output.find("Programming | #") != std::string::npos) {
                    kill(child, SIGTERM);
                    sent = true;
                  }
                });
  ASSERT_TRUE(sent);
  EXPECT_EQ(status, 128 + SIGTERM);
  const std::vector<std::string> events = SplitLines(trace.Content());
  EXPECT_EQ(LastLatchValue(events, 4) & 0x01, 0x01) << "programming voltage still on";
  EXPECT_EQ(LastLatchValue(events, 1) & 0x02, 0x02) << "supply still on";
  const std::vector<std::string> lines = SplitLines(journal.Content());
  ASSERT_EQ(lines.size(), 1u);
  const Json entry = Json::parse(lines[0]);
  EXPECT_EQ(entry["result"], "failed");
  EXPECT_EQ(entry["step"], "programming");
  EXPECT_EQ(entry["stopped"], true);
  // The result names the signal and where it came, as the journal does.
  ASSERT_TRUE(entry.contains("address")) << lines[0];
  const std::string result =
      "program: stopped by SIGTERM during programming at " + entry["address"].get<std::string>() + ", ";
  EXPECT_NE(shown.find(result), std::string::npos) << shown;
}

TEST(Batch, AProgressBarOnlyOnATerminal) {
  TempFile input("image.hex", HexFile(Pattern(2048)));
  {
    ChipFile chip;
    // Starts at a value that no good run gives, so a status that was never filled in cannot pass
    // for 0.
    int status = -1;
    const std::string shown = RunOnTerminal(Args({"auto", input.Path()}, chip), status);
    EXPECT_EQ(status, 0) << shown;
    // The bar is 20 places wide: ten marks stand at 50% and twenty at 100%. The half-way text is
    // still found at the end because shown keeps what was drawn earlier.
    for (const char* bar : {"Blank check | ", "Programming | ##########          | 50% ",
                            "Programming | ####################| 100% ",
                            "Verify      | ####################| 100% ", "auto: ok"})
      EXPECT_NE(shown.find(bar), std::string::npos) << bar << " in\n" << shown;
  }
  {
    ChipFile chip;
    int status = -1;
    const std::string quiet = RunOnTerminal(Args({"auto", input.Path(), "--quiet"}, chip), status);
    EXPECT_EQ(status, 0);
    // Every bar has " | " after its step's name, so one search rules out the bars of all steps.
    EXPECT_EQ(quiet.find(" | "), std::string::npos) << quiet;
  }
  ChipFile chip;
  const ProcessRun toFile = RunBinary(Args({"auto", input.Path()}, chip));
  EXPECT_EQ(toFile.status, 0);
  // Away from a terminal no bar is drawn even without --quiet, which keeps standard error free for
  // messages.
  EXPECT_EQ(toFile.err, "");
}

// --- serial numbers and the journal ---------------------------------------------------------

// A failed chip keeps its number as void: its line shows it as offered, not used, and the
// next chip takes the next number, so counting the "serial" fields counts the good chips
// and every number taken has a line.
TEST(Batch, AFailedChipKeepsItsSerialNumberAsVoid) {
  TempFile serial("serial", "4660\n");  // 1234h
  TempFile journal("journal", {}, false);
  TempFile input("image.hex", HexFile(Pattern(16)));  // 10-1F left to the serial number
  const std::string serialOption = "10:2:" + serial.Path();
  std::vector<std::unique_ptr<ChipFile>> chips;
  const std::vector<std::vector<std::string>> weak = {{}, {"--sim-weak", "3:0"}, {}};
  std::vector<int> statuses;
  for (const auto& w : weak) {
    chips.push_back(std::make_unique<ChipFile>());
    std::vector<std::string> args = Args({"program", input.Path(), "--range", "0-1F", "--serial",
                                          serialOption, "--journal", journal.Path()},
                                         *chips.back());
    args.insert(args.end(), w.begin(), w.end());
    const ProcessRun run = RunBinary(args);
    statuses.push_back(run.status);
    EXPECT_NE(run.out.find(run.status == 0 ? ", serial 46" : ", serial 4661 offered, not used, "),
              std::string::npos)
        << run.out;
  }
  EXPECT_EQ(statuses, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(chips[0]->Memory()[0x10], 0x12);
  EXPECT_EQ(chips[0]->Memory()[0x11], 0x34);
  EXPECT_EQ(chips[2]->Memory()[0x10], 0x12);  // 4661 went with the failed chip
  EXPECT_EQ(chips[2]->Memory()[0x11], 0x36);
  EXPECT_EQ(serial.Content(), "4663\n");

  const std::vector<std::string> lines = SplitLines(journal.Content());
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::string> results = {"ok", "failed", "ok"};
  for (size_t i = 0; i < lines.size(); ++i) {
    const Json entry = Json::parse(lines[i]);
    EXPECT_EQ(entry["result"], results[i]);
    for (const char* field : {"time", "host", "port", "port_file", "device", "command", "file",
                              "sha256", "range", "checksum", "pulses", "longest_pulse_us",
                              "seconds", "version"})
      EXPECT_TRUE(entry.contains(field)) << field << " in " << lines[i];
    EXPECT_EQ(entry.contains("serial"), results[i] == "ok") << lines[i];
    EXPECT_EQ(entry.contains("serial_offered"), results[i] == "failed") << lines[i];
  }
  // Two pulses for each of 32 bytes; three bytes, then 25 pulses at the byte that never holds.
  EXPECT_EQ(Json::parse(lines[0])["pulses"], 64);
  EXPECT_GE(Json::parse(lines[0])["longest_pulse_us"].get<int64_t>(), 1000);
  EXPECT_EQ(Json::parse(lines[1])["pulses"], 3 * 2 + 25);
  EXPECT_EQ(Json::parse(lines[1])["step"], "programming");
  EXPECT_EQ(Json::parse(lines[1])["address"], "0003");
  EXPECT_EQ(Json::parse(lines[1])["serial_offered"], 4661);
  EXPECT_EQ(Json::parse(lines[2])["serial"], 4662);
}

TEST(Batch, SerialFileThatHoldsNoNumberOrTooLargeANumber) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  for (const char* content : {"", "twelve\n", "256\n"}) {
    TempFile serial("serial", content);
    TempFile trace("trace", {}, false);
    ChipFile chip;
    const ProcessRun run = RunBinary(Args({"program", input.Path(), "--serial",
                                           "10:1:" + serial.Path(), "--trace", trace.Path()},
                                          chip));
    EXPECT_EQ(run.status, 4) << content;
    EXPECT_NE(run.err.find(serial.Path()), std::string::npos) << run.err;
    EXPECT_EQ(CountLines(SplitLines(trace.Content()), "out "), 0);
    EXPECT_EQ(serial.Content(), content);
  }
}

// Two production lines share one journal and one serial file: every chip has its line, and
// no number is taken twice or lost.
TEST(Batch, TwoProcessesShareOneJournalAndOneSerialFile) {
  constexpr int ChipsEach = 6;
  TempFile serial("serial", "100\n");
  TempFile journal("journal", {}, false);
  TempFile input("image.hex", HexFile(Pattern(16)));
  std::vector<pid_t> lines;
  for (int line = 0; line < 2; ++line) {
    const pid_t child = fork();
    if (child == 0) {
      int failures = 0;
      for (int i = 0; i < ChipsEach; ++i) {
        ChipFile chip;
        failures += RunBinary(Args({"program", input.Path(), "--range", "0-1F", "--serial",
                                    "18:1:" + serial.Path(), "--journal", journal.Path()},
                                   chip))
                        .status != 0;
      }
      _exit(failures);
    }
    lines.push_back(child);
  }
  for (const pid_t child : lines) {
    int waitStatus = 0;
    ASSERT_EQ(waitpid(child, &waitStatus, 0), child);
    EXPECT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
  }
  const std::vector<std::string> entries = SplitLines(journal.Content());
  ASSERT_EQ(entries.size(), 2u * ChipsEach);
  std::set<int64_t> numbers;
  for (const std::string& entry : entries) numbers.insert(Json::parse(entry)["serial"].get<int64_t>());
  EXPECT_EQ(numbers.size(), 2u * ChipsEach);
  EXPECT_EQ(*numbers.begin(), 100);
  EXPECT_EQ(*numbers.rbegin(), 100 + 2 * ChipsEach - 1);
  EXPECT_EQ(serial.Content(), std::to_string(100 + 2 * ChipsEach) + "\n");
}

// An output file that cannot be written says why in words.
TEST(Batch, AnOutputFileThatCannotBeWrittenSaysWhy) {
  const struct {
    std::string out, reason;
  } cases[] = {
      {"/nonexistent-folder/out.hex", "the folder /nonexistent-folder does not exist"},
      {std::filesystem::temp_directory_path().string(), "is a folder"},
      {"/dev/full", "could not be written: disk full or write error"},
  };
  for (const auto& c : cases) {
    ChipFile chip;
    const ProcessRun run = RunBinary(Args({"read", c.out, "--format", "ihex"}, chip));
    EXPECT_EQ(run.status, 4) << c.out;
    EXPECT_EQ(run.err, "z8prog: " + c.out + ": " + c.reason + "\n");
    EXPECT_EQ(run.out.rfind("read: failed at write", 0), 0u) << run.out;
  }
}

// A journal or an output file that cannot be written is found before anything reaches the
// chip: the chip stays blank, the serial number is not taken, the adapter is not touched.
TEST(Batch, AFileThatCannotBeWrittenIsFoundBeforeTheChip) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"program", input.Path(), "--journal", "/nonexistent-folder/j"},
       "z8prog: --journal /nonexistent-folder/j: No such file or directory\n"},
      {{"blank", "--journal", "/nonexistent-folder/j"},
       "z8prog: --journal /nonexistent-folder/j: No such file or directory\n"},
      {{"read", "/nonexistent-folder/out.hex"}, "z8prog: /nonexistent-folder/out.hex: "},
  };
  for (const auto& c : cases) {
    ChipFile chip;
    TempFile serial("serial", "7\n");
    TempFile trace("trace", {}, false);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--sim", "--sim-chip", chip.Path(), "--trace", trace.Path()});
    if (c.args[0] == "program") args.insert(args.end(), {"--serial", "7F0:2:" + serial.Path()});
    const ProcessRun run = RunBinary(args);
    EXPECT_EQ(run.status, 4) << c.message;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(SplitLines(run.out).size(), 1u) << run.out;
    EXPECT_EQ(CountLines(SplitLines(trace.Content()), "out "), 0) << c.message;
    EXPECT_EQ(chip.Memory(), BlankImage());
    EXPECT_EQ(serial.Content(), "7\n");
  }
}

}  // namespace
}  // namespace batch_test

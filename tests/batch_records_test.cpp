// Batch mode's records of a chip, whatever happens around them: the result, the journal line
// and the serial number survive stop signals, full disks, closed pipes, cut journals and odd
// files; every JSON text parses; the figures describe the bytes that moved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "device/sha256.h"
#include "tests/batch_fixture.h"

namespace batch_test {
namespace {

using device_test::BlankImage;
using Json = nlohmann::json;

unsigned Sum(const Image& bytes, size_t first, size_t count) {
  unsigned sum = 0;
  for (size_t i = first; i < first + count; ++i) sum += bytes[i];
  return sum & 0xFFFF;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string Sha256Of(const std::string& text) {
  return Sha256Hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The record that a run gave up writing to its journal, from its standard error: the line
// after the message that names the lock's holder.
Json RecordNotWritten(const std::string& err) {
  const std::string mark = "; this record was not written to it: ";
  const size_t at = err.find(mark);
  if (at == std::string::npos) return Json();
  const size_t begin = at + mark.size();
  return Json::parse(err.substr(begin, err.find('\n', begin) - begin));
}

// --- stops once the chip is done -------------------------------------------------------------

// A chip whose journal line waits for the lock (held by anyone who may read the journal)
// keeps its records whatever comes meanwhile: after a second the holder is named; a stop
// signal gives up the wait, leaving the journal as it was, and the whole line goes to standard
// error with the signal named; the result is printed, the serial number stays taken (a failed
// chip's is void), a good chip's run ends with 4 (a failed chip's with 1), and a file changed
// during the run is recorded with the hash of the bytes that were loaded.
TEST(BatchRecords, AFinishedChipWaitingForTheJournalKeepsItsRecords) {
  const std::string image = HexFile(Pattern(16));
  for (const bool good : {true, false}) {
    TempFile input("image.hex", image);
    TempFile serial("serial", "41\n");
    TempFile journal("journal", "{\"an\":\"old line\"}\n");
    ChipFile chip;
    const int holder = open(journal.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::vector<std::string> args = Args({"program", input.Path(), "--range", "0-1F", "--serial",
                                          "18:1:" + serial.Path(), "--journal", journal.Path()},
                                         chip);
    if (!good) args.insert(args.end(), {"--sim-weak", "3:0"});
    Background run(args);
    const std::string named = "z8prog: --journal " + journal.Path() + ": locked by process " +
                              std::to_string(getpid()) + " (";
    ASSERT_TRUE(run.WaitForError(named + "")) << ReadWholeFile(journal.Path());
    WriteWholeFile(input.Path(), HexFile(Pattern(4)));  // a new image, after the chip took the old
    kill(run.Pid(), SIGTERM);
    const ProcessRun done = run.Wait();
    flock(holder, LOCK_UN);
    close(holder);

    EXPECT_EQ(done.status, good ? 4 : 1) << done.err;
    EXPECT_NE(done.err.find("; the record waits (at most 60 s)\n"), std::string::npos) << done.err;
    EXPECT_EQ(done.out.rfind(good ? "program: ok, 32 bytes, checksum "
                                  : "program: failed at programming, address 0003: ",
                             0),
              0u)
        << done.out;
    EXPECT_NE(done.out.find(good ? ", serial 41, " : ", serial 41 offered, not used, "),
              std::string::npos)
        << done.out;
    EXPECT_NE(done.out.find("; SIGTERM came once the chip was done\n"), std::string::npos)
        << done.out;
    EXPECT_EQ(serial.Content(), "42\n");  // a failed chip's number is void
    EXPECT_EQ(journal.Content(), "{\"an\":\"old line\"}\n");
    EXPECT_NE(done.err.find(", and a stop was asked for; this record was not written to it: {"),
              std::string::npos)
        << done.err;
    const Json entry = RecordNotWritten(done.err);
    ASSERT_TRUE(entry.is_object()) << done.err;
    EXPECT_EQ(entry["result"], good ? "ok" : "failed");
    EXPECT_EQ(entry["signal"], "SIGTERM");
    EXPECT_FALSE(entry.contains("stopped"));
    EXPECT_EQ(entry[good ? "serial" : "serial_offered"], 41);
    EXPECT_EQ(entry["sha256"], Sha256Of(image));
  }
}

// The full screen's line, waiting for the lock, is given up the same way at a stop; the stop
// is then honoured at the next wait, and the line follows on standard error.
TEST(BatchRecords, TheFullScreensLineWaitingForTheJournalIsGivenUpAtAStop) {
  TempFile journal("journal", "");
  TempFile keys("keys", "<Enter><Enter>x<Esc><Left><Enter>");  // a blank check, then Quit
  ChipFile chip;
  const int holder = open(journal.Path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  Background run({"--sim", "--sim-chip", chip.Path(), "--keys", keys.Path(), "--journal",
                  journal.Path()});
  ASSERT_TRUE(run.WaitForError("; the record waits (at most 60 s)\n"));
  kill(run.Pid(), SIGTERM);
  const ProcessRun done = run.Wait();
  flock(holder, LOCK_UN);
  close(holder);
  EXPECT_EQ(done.status, 128 + SIGTERM) << done.err;
  EXPECT_EQ(journal.Content(), "");
  const Json entry = RecordNotWritten(done.err);
  ASSERT_TRUE(entry.is_object()) << done.err;
  EXPECT_EQ(entry["command"], "blank");
  EXPECT_EQ(entry["result"], "ok");
}

void StandardOutputFull() { std::freopen("/dev/full", "wb", stdout); }

void StandardOutputClosedPipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(125);
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
}

// Standard output that cannot take the result ends the run with 4 and a message, the
// journal line written first.
TEST(BatchRecords, AResultThatCannotBeWrittenEndsWithStatus4) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  const struct {
    const char* name;
    void (*redirect)();
  } outputs[] = {{"a full disk", StandardOutputFull}, {"a closed pipe", StandardOutputClosedPipe}};
  for (const auto& [name, redirect] : outputs) {
    for (const char* form : {"--quiet", "--json"}) {
      TempFile journal("journal", {}, false);
      ChipFile chip;
      const ProcessRun run = RunBinary(
          Args({"program", input.Path(), "--range", "0-F", form, "--journal", journal.Path()},
               chip),
          {}, redirect);
      EXPECT_EQ(run.status, 4) << name << " " << form << ": " << run.err;
      EXPECT_NE(run.err.find("z8prog: standard output: the result could not be written: "),
                std::string::npos)
          << run.err;
      const std::vector<std::string> lines = SplitLines(journal.Content());
      ASSERT_EQ(lines.size(), 1u) << name;
      EXPECT_EQ(Json::parse(lines[0])["result"], "ok");
    }
  }
  // The same for a trace that cannot be written.
  ChipFile chip;
  const ProcessRun run = RunBinary(Args({"identify", "--trace", "/dev/full"}, chip));
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("--trace /dev/full: could not be written in full"), std::string::npos)
      << run.err;
}

// --- the journal ---------------------------------------------------------------------------

// A journal whose last line was cut (a full disk, a power cut) gets its line end first: the
// new line stands whole, and standard error says what was found.
TEST(BatchRecords, AJournalCutShortIsEndedBeforeTheNextLine) {
  const std::string cut = R"({"time":"2026-12-01T10:00:00Z","host":"line1","comm)";
  TempFile journal("journal", R"({"command":"blank","result":"ok"})" "\n" + cut);
  ChipFile chip;
  const ProcessRun run = RunBinary(Args({"identify", "--journal", journal.Path()}, chip));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("--journal " + journal.Path() + ": the journal held a cut line"),
            std::string::npos)
      << run.err;
  const std::vector<std::string> lines = SplitLines(journal.Content());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], cut);
  EXPECT_EQ(Json::parse(lines[2])["command"], "identify");
  EXPECT_EQ(journal.Content().back(), '\n');

  // A journal that ends whole is not touched and nothing is said.
  const ProcessRun again = RunBinary(Args({"identify", "--journal", journal.Path()}, chip));
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(SplitLines(journal.Content()).size(), 4u);
}

void FileSizeLimit4K() {
  const rlimit limit{4096, 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// A line that the disk or the file size limit cuts short is taken out again: the journal
// keeps its whole lines only, and the run ends with status 4 saying why.
TEST(BatchRecords, ALineTheFileSizeLimitCutsIsTakenOutAgain) {
  std::string whole;
  while (whole.size() < 3900) whole += R"({"command":"blank","result":"ok"})" "\n";
  TempFile journal("journal", whole);
  ChipFile chip;
  const ProcessRun run =
      RunBinary(Args({"identify", "--journal", journal.Path()}, chip), {}, FileSizeLimit4K);
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("--journal " + journal.Path() + ": write: File too large"),
            std::string::npos)
      << run.err;
  const std::string after = journal.Content();
  EXPECT_TRUE(after == whole) << "the journal now ends with: " << after.substr(whole.size() - 40);
}

// Only a regular file takes the journal: a folder, a FIFO or a device is refused before the
// chip with status 2 and the reason (a FIFO would hang the run or fail its flush).
TEST(BatchRecords, AJournalThatIsNoRegularFileIsRefusedBeforeTheChip) {
  const std::string folder = TemporaryPath("journal-folder");
  const std::string fifo = TemporaryPath("journal-fifo");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TempFile input("image.hex", HexFile(Pattern(16)));
  const struct {
    std::string journal, reason;
  } cases[] = {
      {folder, ": is a folder, not a file"},
      {fifo, ": is not a regular file"},
      {"/dev/null", ": is not a regular file"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"program", "blank"}) {
      ChipFile chip;
      TempFile trace("trace", {}, false);
      std::vector<std::string> args = {command};
      if (std::string(command) == "program") args.push_back(input.Path());
      args.insert(args.end(), {"--journal", c.journal, "--trace", trace.Path(), "--sim",
                               "--sim-chip", chip.Path()});
      const ProcessRun run = RunBinary(args);
      EXPECT_EQ(run.status, 2) << c.journal << " " << command;
      EXPECT_NE(run.err.find("z8prog: --journal " + c.journal + c.reason), std::string::npos)
          << run.err;
      EXPECT_EQ(CountLines(SplitLines(trace.Content()), "out "), 0) << c.journal;
      EXPECT_EQ(chip.Memory(), BlankImage());
    }
    // The full screen refuses it the same way.
    const ProcessRun screen = RunBinary({"--sim", "--journal", c.journal});
    EXPECT_EQ(screen.status, 2) << c.journal;
    EXPECT_NE(screen.err.find(c.reason), std::string::npos) << screen.err;
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(folder);
}

// Every JSON text is valid UTF-8 JSON whatever the file name holds: a byte that is not UTF-8
// shows as U+FFFD in `file`, and `file_hex` gives the exact name.
TEST(BatchRecords, AFileNameThatIsNotUtf8StillGivesValidJson) {
  const std::string name = TemporaryPath("img") + "\xff\xfe.hex";
  WriteWholeFile(name, HexFile(Pattern(1)));
  TempFile journal("journal", {}, false);
  ChipFile chip;
  const ProcessRun run = RunBinary(
      Args({"program", name, "--range", "0-0", "--json", "--journal", journal.Path()}, chip));
  std::filesystem::remove(name);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string shown = name;
  shown.replace(shown.find("\xff\xfe"), 2, "\xEF\xBF\xBD\xEF\xBF\xBD");
  std::string hex;
  for (const unsigned char c : name) hex += Hex4(c).substr(2);
  const std::vector<std::string> lines = SplitLines(journal.Content());
  ASSERT_EQ(lines.size(), 1u);
  for (const std::string& text : {run.out, lines[0]}) {
    const Json entry = Json::parse(text);  // throws on a text that is not UTF-8 JSON
    EXPECT_EQ(entry["file"], shown);
    EXPECT_EQ(entry["file_hex"], hex);
  }
  // A name in UTF-8 has no hexadecimal twin.
  TempFile plain("image.hex", HexFile(Pattern(1)));
  const ProcessRun good = RunBinary(Args({"verify", plain.Path(), "--range", "0-0", "--json"}, chip));
  EXPECT_FALSE(Json::parse(good.out).contains("file_hex")) << good.out;
}

// identify, blank and lock have no range, bytes or checksum; lock's line gives its option
// pulse's own width, and no program-pulse figures.
TEST(BatchRecords, EachCommandsLineHoldsTheFieldsThatApplyToIt) {
  const struct {
    std::vector<std::string> args;
    bool range;
  } cases[] = {
      {{"identify"}, false},
      {{"blank"}, false},
      {{"lock", "protect"}, false},
      {{"lock", "lownoise"}, false},
      {{"read", "OUT", "--range", "0-F"}, true},
  };
  for (const auto& c : cases) {
    ChipFile chip;
    TempFile journal("journal", {}, false);
    TempFile out("out.hex", {}, false);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "OUT" ? out.Path() : a);
    args.insert(args.end(), {"--journal", journal.Path(), "--sim", "--sim-chip", chip.Path()});
    const ProcessRun run = RunBinary(args);
    ASSERT_EQ(run.status, 0) << c.args[0] << run.err;
    EXPECT_EQ(run.out.find(" bytes") != std::string::npos, c.range) << run.out;
    EXPECT_EQ(run.out.find("checksum") != std::string::npos, c.range) << run.out;
    const Json entry = Json::parse(SplitLines(journal.Content()).at(0));
    for (const char* field : {"range", "buffer_start", "bytes", "checksum"})
      EXPECT_EQ(entry.contains(field), c.range) << c.args[0] << ": " << field;
    if (c.args[0] == "lock") {
      EXPECT_EQ(entry["pulses"], 1);
      EXPECT_GE(entry["option_pulse_us"].get<int64_t>(), 200000);
      EXPECT_FALSE(entry.contains("longest_pulse_us"));
      EXPECT_FALSE(entry.contains("long_pulses"));
    } else {
      EXPECT_FALSE(entry.contains("option_pulse_us")) << c.args[0];
    }
  }
}

// --- figures of the bytes that moved ---------------------------------------------------------

// The checksum in the result and the journal is the sum of the bytes programmed, verified or
// read: those of the buffer from --at, not those at the device addresses.
TEST(BatchRecords, TheChecksumIsOfTheBytesThatMoved) {
  const Image image = Pattern(2048);
  TempFile input("image.hex", HexFile(image));
  {
    ChipFile chip;
    TempFile journal("journal", {}, false);
    const ProcessRun run = RunBinary(Args({"program", input.Path(), "--range", "100-1FF", "--at",
                                           "0", "--json", "--journal", journal.Path()},
                                          chip));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string programmed = Hex4(Sum(image, 0, 0x100));
    EXPECT_EQ(Json::parse(run.out)["checksum"], programmed);
    EXPECT_EQ(Json::parse(SplitLines(journal.Content()).at(0))["checksum"], programmed);
    EXPECT_EQ(Sum(chip.Memory(), 0x100, 0x100), Sum(image, 0, 0x100));
    const ProcessRun verify =
        RunBinary(Args({"verify", input.Path(), "--range", "100-1FF", "--at", "0"}, chip));
    EXPECT_EQ(verify.out.rfind("verify: ok, 256 bytes, checksum " + programmed + ", ", 0), 0u)
        << verify.out;
  }
  ChipFile source(image);
  TempFile out("out.hex", {}, false);
  const ProcessRun read =
      RunBinary(Args({"read", out.Path(), "--range", "0-F", "--at", "100"}, source));
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out.rfind("read: ok, 16 bytes, checksum " + Hex4(Sum(image, 0, 16)) + ", ", 0), 0u)
      << read.out;
}

// A failure shows the bytes: the one wanted and the one read.
TEST(BatchRecords, AFailureGivesTheByteWantedAndTheByteRead) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  Image chipImage = BlankImage();
  std::copy_n(Pattern(16).begin(), 16, chipImage.begin());
  chipImage[5] = 0x1A;
  ChipFile chip(chipImage);
  const ProcessRun verify = RunBinary(Args({"verify", input.Path(), "--range", "0-F", "--json"}, chip));
  EXPECT_EQ(verify.status, 1);
  const Json entry = Json::parse(verify.out);
  EXPECT_EQ(entry["address"], "0005");
  EXPECT_EQ(entry["wanted"], "26");
  EXPECT_EQ(entry["read"], "1A");

  Image usedImage = BlankImage();
  usedImage[0x123] = 0x5A;
  ChipFile used(usedImage);
  const ProcessRun blank = RunBinary(Args({"blank", "--json"}, used));
  EXPECT_EQ(blank.status, 1);
  const Json scan = Json::parse(blank.out);
  EXPECT_EQ(scan["address"], "0123");
  EXPECT_EQ(scan["wanted"], "FF");
  EXPECT_EQ(scan["read"], "5A");
}

// The bar of a failed step stops where the step stopped, without jumping to 100 %.
TEST(BatchRecords, AFailedStepsBarStopsWhereItStopped) {
  TempFile input("image.hex", HexFile(Pattern(2048)));
  ChipFile chip;
  int status = -1;
  const std::string shown = RunOnTerminal(
      Args({"program", input.Path(), "--sim-weak", "400:0"}, chip), status);
  EXPECT_EQ(status, 1) << shown;
  const size_t failed = shown.find("failed\r\n");
  ASSERT_NE(failed, std::string::npos) << shown;
  const std::string bar = shown.substr(0, failed);
  // The byte at 0400 is half-way: the bar ends at 50 %, not at the last cell drawn (43 %).
  const std::string stopped = "Programming | ##########          | 50% ";
  EXPECT_EQ(bar.substr(bar.rfind('\r') + 1, stopped.size()), stopped) << shown;
  EXPECT_EQ(bar.find("Programming | ####################| 100% "), std::string::npos) << shown;
}

// --- serial numbers ------------------------------------------------------------------------

// A serial number would overwrite bytes of the file: refused with status 2, naming the
// overlap, before anything reaches the chip or the number is taken.
TEST(BatchRecords, ASerialNumberOverTheFilesDataIsRefused) {
  TempFile input("image.hex", HexFile(Pattern(4), 0x11));  // 0011-0014
  for (const char* place : {"10:2:", "14:4:", "12:1:"}) {
    TempFile serial("serial", "7\n");
    TempFile trace("trace", {}, false);
    ChipFile chip;
    const ProcessRun run =
        RunBinary(Args({"program", input.Path(), "--range", "0-1F", "--serial",
                        place + serial.Path(), "--trace", trace.Path()},
                       chip));
    EXPECT_EQ(run.status, 2) << place;
    EXPECT_NE(run.err.find("--serial: the number's bytes "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" overlap the data of " + input.Path() + " at buffer address 001"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(CountLines(SplitLines(trace.Content()), "out "), 0) << place;
    EXPECT_EQ(serial.Content(), "7\n");
    EXPECT_EQ(chip.Memory(), BlankImage());
  }
  // Right beside the data it is taken; the file that holds the next number keeps its mode.
  TempFile serial("serial", "7\n");
  ASSERT_EQ(chmod(serial.Path().c_str(), 0640), 0);
  ChipFile chip;
  const ProcessRun beside = RunBinary(
      Args({"program", input.Path(), "--range", "0-1F", "--serial", "15:1:" + serial.Path()}, chip));
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(chip.Memory()[0x15], 7);
  EXPECT_EQ(serial.Content(), "8\n");
  struct stat info {};
  ASSERT_EQ(stat(serial.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace batch_test

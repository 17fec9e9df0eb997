// What batch mode takes as its input and how it says what went wrong: the file by its exact
// name, a pipe as standard input is taken, a read that fails part-way, a Z86E04 under the
// Z86E08 type, figures only of bytes that moved, output that cannot be written, names that
// would break the message's line, and a thread the system refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/batch_fixture.h"
#include "tests/child_process.h"
#include "tests/real_path_run.h"

namespace batch_test {
namespace {

using device_test::BlankImage;
using device_test::DistinctImage;

std::vector<std::string> OnSim(std::vector<std::string> args, const ChipFile& chip) {
  args.insert(args.end(), {"--sim", "--sim-chip", chip.Path()});
  return args;
}

// Intel HEX with data in two places, so that the range and --at matter.
std::string HexParts() {
  std::string text;
  for (const uint16_t at : {uint16_t{0x0000}, uint16_t{0x0100}})
    for (const std::string& record : SplitLines(HexFile(Pattern(32), at)))
      if (record.rfind(":00000001", 0) != 0) text += record + "\n";
  return text + ":00000001FF\n";
}

int PortWrites(const TempFile& trace) { return CountLines(SplitLines(trace.Content()), "out "); }

Image WithPattern(Image chip, size_t count) {
  const Image bytes = Pattern(count);
  std::copy(bytes.begin(), bytes.end(), chip.begin());
  return chip;
}

// Only the lower-case name is on disk: the name in capitals is not found, whatever the full
// screen's name fields would make of it, and nothing reaches the chip or the journal's
// file field but the name given.
TEST(BatchInput, TheFileIsOpenedByTheNameGivenExactly) {
  const std::string folder = TemporaryPath("exact");
  std::filesystem::create_directory(folder);
  WriteWholeFile(folder + "/fw.hex", HexFile(Pattern(16)));
  ChipFile chip;
  TempFile trace("trace", {}, false);
  TempFile journal("journal", {}, false);
  const ProcessRun run = RunBinary(Args({"program", folder + "/FW.HEX", "--trace", trace.Path(),
                                         "--journal", journal.Path()}, chip));
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.err, "z8prog: " + folder + "/FW.HEX: cannot be opened: No such file or directory\n");
  EXPECT_EQ(PortWrites(trace), 0);
  EXPECT_EQ(chip.Memory(), BlankImage());
  EXPECT_NE(journal.Content().find("\"result\":\"failed\",\"step\":\"load\""), std::string::npos)
      << journal.Content();
  std::filesystem::remove_all(folder);
}

// A pipe given by name (what `program <(cat f.hex)` passes) and a FIFO with a writer are
// read to their end as standard input is; a FIFO as the simulated chip is refused.
TEST(BatchInput, APipeOrFifoGivenAsTheInputIsReadAsStandardInputIs) {
  const std::string hex = HexFile(Pattern(16));
  ChipFile chip;
  const auto pipeOnFd5 = [&hex] {
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    if (fork() == 0) {
      close(ends[0]);
      if (write(ends[1], hex.data(), hex.size()) != static_cast<ssize_t>(hex.size())) _exit(1);
      _exit(0);
    }
    close(ends[1]);
    dup2(ends[0], 5);
    close(ends[0]);
  };
  const ProcessRun piped = RunBinary(
      Args({"program", "/dev/fd/5", "--format", "ihex", "--range", "0-F"}, chip), {}, pipeOnFd5);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(chip.Memory(), WithPattern(BlankImage(), 16));

  const std::string fifo = TemporaryPath("input.hex");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ProcessRun named = RunBinary(Args({"verify", fifo, "--range", "0-F"}, chip), {}, [&] {
    if (fork() == 0) {
      const int out = open(fifo.c_str(), O_WRONLY);
      if (out < 0 || write(out, hex.data(), hex.size()) != static_cast<ssize_t>(hex.size()))
        _exit(1);
      _exit(0);
    }
  });
  EXPECT_EQ(named.status, 0) << named.err;

  const ProcessRun asChip = RunBinary({"identify", "--sim", "--sim-chip", fifo});
  EXPECT_NE(asChip.status, 0);
  EXPECT_NE(asChip.err.find("is a FIFO or socket, not a chip image"), std::string::npos)
      << asChip.err;
  std::filesystem::remove(fifo);
}

// A read error in the middle of the file refuses it: the blocks read before it never reach
// the chip, in either kind of file.
TEST(BatchInput, AReadThatFailsPartWayIsRefusedBeforeTheChip) {
  const Image data = DistinctImage();
  const struct {
    const char* stem;
    std::string content;
    long failAfter;
  } cases[] = {
      {"image.bin", std::string(data.begin(), data.end()), 1024},
      {"image.hex", HexFile(data), 700},
  };
  for (const auto& c : cases) {
    TempFile input(c.stem, c.content);
    ChipFile chip;
    TempFile trace("trace", {}, false);
    const std::string plan = input.Path() + ":" + std::to_string(c.failAfter);
    const ProcessRun run = RunBinary(Args({"program", input.Path(), "--trace", trace.Path()}, chip),
                                     {}, [&plan] {
                                       setenv("Z8_READ_FAIL", plan.c_str(), 1);
                                       PreloadIntoProgram(Z8READFAIL_LIBRARY);
                                     });
    EXPECT_EQ(run.status, 4) << c.stem << ": " << run.err;
    EXPECT_EQ(run.err, "z8prog: " + input.Path() + ": cannot be read: Input/output error\n");
    EXPECT_EQ(run.out.rfind("program: failed at load, ", 0), 0u) << run.out;
    EXPECT_EQ(PortWrites(trace), 0) << c.stem;
    EXPECT_EQ(chip.Memory(), BlankImage());
  }
}

// A Z86E04 reads its lower kilobyte again from 0400 on: a blank check that fails on it and
// a read of it say so; a Z86E08, a blank chip (either size reads the same) and the Z86E04
// under its own type do not.
TEST(BatchInput, AZ86E04UnderTheZ86E08TypeIsToldByItsMirroredUpperKilobyte) {
  const std::string wrap = "the chip looks like a Z86E04";
  const Image small = WithPattern(BlankImage(1024), 1024);
  const struct {
    const char* what;
    Image chip;
    std::vector<std::string> args;
    int status;
    bool said;
    std::string resultStart;
  } cases[] = {
      {"blank, Z86E04", small, {"blank"}, 1, true, "blank: failed at device type, address 0000"},
      {"read, Z86E04", small, {"read", "OUT", "--format", "bin"}, 0, true, "read: ok, 2048 bytes"},
      {"read, Z86E04 in part", small, {"read", "OUT", "--format", "bin", "--range", "0-40F"}, 0,
       true, "read: ok, 1040 bytes"},
      {"read, Z86E08", DistinctImage(), {"read", "OUT", "--format", "bin"}, 0, false, "read: ok"},
      {"blank, Z86E08 programmed below", WithPattern(BlankImage(), 1024), {"blank"}, 1, false,
       "blank: failed at blank check, address 0000"},
      {"blank, blank Z86E04", BlankImage(1024), {"blank"}, 0, false, "blank: ok"},
      {"read, Z86E04 as Z86E04", small, {"read", "OUT", "--format", "bin", "--device", "z86e04"}, 0,
       false, "read: ok, 1024 bytes"},
  };
  for (const auto& c : cases) {
    ChipFile chip(c.chip);
    TempFile out("out.bin", {}, false);
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
      if (arg == "OUT") arg = out.Path();
    const ProcessRun run = RunBinary(OnSim(args, chip));
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find(wrap) != std::string::npos, c.said) << c.what << ": " << run.err;
    EXPECT_EQ(run.out.rfind(c.resultStart, 0), 0u) << c.what << ": " << run.out;
  }
}

// Byte count and checksum are of the bytes that went to or came from the chip: a command
// that failed before the chip, or at the blank check, moved none and shows none.
TEST(BatchInput, AResultThatMovedNoByteShowsNoFigures) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  TempFile noEnd("cut.hex", ":0100000012ED\n");
  const struct {
    std::vector<std::string> args;
    Image chip;
    std::string resultStart;
    bool figures;
  } cases[] = {
      {{"program", noEnd.Path()}, BlankImage(), "program: failed at load, ", false},
      {{"auto", input.Path()}, DistinctImage(), "auto: failed at blank check, address 0000: ", false},
      {{"verify", input.Path(), "--range", "0-F"}, DistinctImage(), "verify: failed at verify, ", true},
      {{"program", input.Path(), "--range", "0-F"}, BlankImage(), "program: ok, 16 bytes, ", true},
  };
  for (const auto& c : cases) {
    ChipFile chip(c.chip);
    const ProcessRun run = RunBinary(OnSim(c.args, chip));
    EXPECT_EQ(run.out.rfind(c.resultStart, 0), 0u) << run.out;
    EXPECT_EQ(run.out.find(" bytes, checksum ") != std::string::npos, c.figures) << run.out;
  }
}

// Help, version and the port report lost to a closed pipe, a full disk or a closed standard
// output end with status 4 and the system's reason, never silently or by SIGPIPE.
TEST(BatchInput, HelpVersionAndThePortReportThatCannotBeWrittenEndWithStatus4) {
  const struct {
    const char* what;
    std::function<void()> output;
    const char* reason;
  } sinks[] = {
      {"closed pipe", [] {
         int ends[2];
         if (pipe(ends) != 0) _exit(125);
         close(ends[0]);
         dup2(ends[1], 1);
       }, "Broken pipe"},
      {"full disk", [] {
         const int full = open("/dev/full", O_WRONLY);
         if (full < 0) _exit(125);
         dup2(full, 1);
       }, "No space left on device"},
      {"closed", [] { close(1); }, "Bad file descriptor"},
  };
  const std::vector<std::string> commands[] = {
      {"--help"}, {"--version"}, {"program", "--help"}, {"--check-ports", "--sim"}};
  for (const auto& sink : sinks) {
    for (const auto& command : commands) {
      const ProcessRun run = RunBinary(command, {}, sink.output);
      EXPECT_EQ(run.status, 4) << command[0] << ", " << sink.what;
      EXPECT_NE(run.err.find(std::string(" could not be written: ") + sink.reason),
                std::string::npos)
          << command[0] << ", " << sink.what << ": " << run.err;
    }
  }
}

// A newline or an escape sequence in a file name is shown escaped, as the journal shows it.
TEST(BatchInput, ANameWithControlCharactersStaysOnTheMessagesLine) {
  const std::string folder = TemporaryPath("names");
  const ProcessRun run = RunBinary({"program", folder + "/a\x1b[31mb\nc.hex", "--sim"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "z8prog: " + folder +
                         "/a\\u001b[31mb\\nc.hex: cannot be opened: No such file or directory\n");
}

// A stop while standard input is awaited names the step the run was at.
TEST(BatchInput, AStopWhileStandardInputIsAwaitedNamesTheLoad) {
  const std::string fifo = TemporaryPath("stdin");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int writer = open(fifo.c_str(), O_RDWR);  // kept open: the input never ends
  ASSERT_GE(writer, 0);
  const std::string out = TemporaryPath("out"), err = TemporaryPath("err");
  ChipFile chip;
  const pid_t child = StartChild({Z8PROG_BINARY, "program", "-", "--format", "ihex", "--json",
                                  "--sim", "--sim-chip", chip.Path()},
                                 {fifo, out, err});
  ASSERT_GT(child, 0);
  // Waits until the program is blocked reading standard input.
  const std::string syscall = "/proc/" + std::to_string(child) + "/syscall";
  for (;;) {
    std::ifstream file(syscall);
    std::string number, fd;
    file >> number >> fd;
    if (number == std::to_string(SYS_read) && fd == "0x0") break;
    ASSERT_FALSE(number.empty()) << "the program ended: " << ReadWholeFile(err);
    sched_yield();
  }
  kill(child, SIGTERM);
  EXPECT_EQ(WaitForChild(child), 128 + SIGTERM);
  close(writer);
  const std::string result = ReadWholeFile(out);
  EXPECT_NE(result.find("\"step\":\"load\""), std::string::npos) << result;
  EXPECT_NE(result.find("\"signal\":\"SIGTERM\""), std::string::npos) << result;
  std::filesystem::remove(fifo);
}

// The real-port path starts no thread (no claim waits, so nothing watches one): a system
// that refuses threads (a memory limit too tight for a stack) still runs a command, and never
// ends it with a raw terminate.
TEST(BatchInput, ARefusedThreadIsNoneTheRunNeeds) {
  if (!HasPortAccess()) GTEST_SKIP() << NoPortAccessText();
  const ProcessRun run = RunBinary({"identify"}, {}, [] {
    PreloadIntoProgram(std::string(Z8NOTHREADS_LIBRARY) + ":" + Z8PPDEV_LIBRARY);
    unsetenv("Z8PPDEV_SIM");
    unsetenv("Z8PPDEV_STATE");
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("identify: ok", 0), 0u) << run.out;
  EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace batch_test

namespace batch_test {
namespace {

// check reports what program would journal for the same file and options, and touches no
// port: the emulated device sees nothing.
TEST(BatchCheck, ReportsWhatProgramWouldJournalWithoutAPort) {
  TempFile input("image.hex", HexParts());
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"--range", "10-2F", "--at", "20"}, {"--device", "z86e04"}};
  for (const auto& options : optionSets) {
    std::vector<std::string> check = {"check", input.Path(), "--json"};
    check.insert(check.end(), options.begin(), options.end());
    TempFile trace("ppdev-trace", {}, false);
    const ProcessRun checked = RunBinary(check, {}, [&trace] {
      setenv("Z8PPDEV_TRACE", trace.Path().c_str(), 1);
      PreloadIntoProgram(Z8PPDEV_LIBRARY);
    });
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(trace.Content(), "");
    ChipFile chip;
    TempFile journal("journal", {}, false);
    std::vector<std::string> program = {"program", input.Path(), "--journal", journal.Path()};
    program.insert(program.end(), options.begin(), options.end());
    ASSERT_EQ(RunBinary(OnSim(program, chip)).status, 0);
    const nlohmann::json got = nlohmann::json::parse(checked.out);
    const nlohmann::json journaled = nlohmann::json::parse(journal.Content());
    for (const char* field : {"range", "buffer_start", "bytes", "checksum", "sha256", "device"})
      EXPECT_EQ(got[field], journaled[field]) << field;
  }
  const ProcessRun line = RunBinary({"check", input.Path(), "--range", "0-F"});
  EXPECT_EQ(line.status, 0) << line.err;
  EXPECT_EQ(line.out.rfind("check: ok, ihex, range 0000-000F, 16 bytes, checksum ", 0), 0u)
      << line.out;
}

TEST(BatchCheck, RefusesWhatProgramWouldRefuse) {
  TempFile cut("cut.hex", ":0100000012ED\n");
  TempFile input("image.hex", HexParts());
  TempFile serial("serial", "1\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"check", cut.Path()}, 4, cut.Path() + ": no end record"},
      {{"check", input.Path() + ".missing", "--format", "ihex"}, 4, ": cannot be opened: No such file or directory"},
      {{"check", input.Path(), "--serial", "0:2:" + serial.Path()}, 2, "--serial: the number's bytes 0000-0001 overlap"},
      {{"check", input.Path(), "--sim"}, 2, "--sim: not used by check, which touches no port"},
      {{"check", input.Path(), "--journal", serial.Path()}, 2, "--journal: not used by check"},
      {{"check", input.Path(), "--port", "LPT1"}, 2, "--port: not used by check"},
  };
  for (const auto& c : cases) {
    const ProcessRun run = RunBinary(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(serial.Content(), "1\n");
}

}  // namespace
}  // namespace batch_test

namespace batch_test {
namespace {

// A command that ends before the chip names the step that failed: the journal, the serial
// file, the number over the file's data, and the port where none could be opened.
TEST(BatchResults, AFailureBeforeTheChipNamesItsStep) {
  TempFile input("image.hex", HexFile(Pattern(16)));
  TempFile word("serial-word", "many\n");
  TempFile large("serial-large", "300\n");
  TempFile good("serial-good", "7\n");
  const std::string noFolder = TemporaryPath("gone") + "/journal";
  const std::string serialFolder = TemporaryPath("serial-folder");
  std::filesystem::create_directory(serialFolder);
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string step;
    std::string said;  // on standard error
  } cases[] = {
      {"journal", {"--journal", noFolder}, 4, "journal", "--journal " + noFolder},
      {"serial file", {"--serial", "40:1:" + word.Path()}, 4, "serial", "holds no decimal number"},
      {"serial too large", {"--serial", "40:1:" + large.Path()}, 4, "serial", "does not fit in 1 byte"},
      {"serial over the data", {"--serial", "8:1:" + good.Path()}, 2, "serial", "overlap the data"},
      {"serial folder", {"--serial", "40:1:" + serialFolder}, 4, "serial",
       serialFolder + ": cannot be read: Is a directory"},
  };
  for (const auto& c : cases) {
    for (const bool json : {false, true}) {
      ChipFile chip;
      std::vector<std::string> args = {"program", input.Path(), "--range", "0-4F"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (json) args.push_back("--json");
      const ProcessRun run = RunBinary(OnSim(args, chip));
      EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
      if (json) {
        EXPECT_EQ(nlohmann::json::parse(run.out)["step"], c.step) << c.what;
      } else {
        EXPECT_EQ(run.out.rfind("program: failed at " + c.step + ", ", 0), 0u)
            << c.what << ": " << run.out;
      }
      EXPECT_EQ(chip.Memory(), BlankImage()) << c.what;
    }
  }
  EXPECT_EQ(good.Content(), "7\n");
  std::filesystem::remove_all(serialFolder);
  std::filesystem::remove(serialFolder + ".lock");
}

// No port listed at all: said before the command, and the command fails at the port.
TEST(BatchResults, NoPortAtAllIsSaidAndEndsWithStatus5) {
  const ProcessRun run = RunBinary({"identify"}, {}, [] {
    setenv("Z8PPDEV_SIM", "--sim-ports 0", 1);
    unsetenv("Z8PPDEV_STATE");
    PreloadIntoProgram(Z8PPDEV_LIBRARY);
  });
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_NE(run.err.find("z8prog: no parallel port found: the system lists none."),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\nz8prog: no parallel port could be opened\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.rfind("identify: failed at identify, none, ", 0), 0u) << run.out;
}

}  // namespace
}  // namespace batch_test

namespace batch_test {
namespace {

// An output that cannot be made says why in the system's terms, before the chip is read.
TEST(BatchResults, AnOutputThatCannotBeMadeSaysTheTrueReason) {
  const std::string folder = TemporaryPath("out-folder");
  std::filesystem::create_directory(folder);
  const std::string fifo = TemporaryPath("out-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string longName = TemporaryPath("long") + std::string(300, 'n') + ".hex";
  const std::string missing = TemporaryPath("gone") + "/out.hex";
  const struct {
    std::string out, message;
  } cases[] = {
      {folder, ": is a folder"},
      {fifo, ": is a FIFO that no process reads"},
      {longName, ": cannot be created: File name too long"},
      {missing, ": the folder " + missing.substr(0, missing.rfind('/')) + " does not exist"},
  };
  for (const auto& c : cases) {
    ChipFile chip;
    TempFile trace("trace", {}, false);
    const ProcessRun run = RunBinary(
        OnSim({"read", c.out, "--format", "ihex", "--trace", trace.Path()}, chip));
    EXPECT_EQ(run.status, 4) << c.message;
    EXPECT_EQ(run.err, "z8prog: " + c.out + c.message + "\n");
    EXPECT_EQ(run.out.rfind("read: failed at write, ", 0), 0u) << run.out;
    EXPECT_EQ(PortWrites(trace), 0) << c.message;
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(folder);
}

}  // namespace
}  // namespace batch_test

namespace batch_test {
namespace {

// A stop in the middle of a verify says where it stopped and that the chip was only read.
TEST(BatchResults, AStoppedVerifySaysWhereAndThatTheChipWasOnlyRead) {
  TempFile input("image.hex", HexFile(Pattern(2048)));
  TempFile trace("trace", {}, false);
  ChipFile chip(Pattern(2048));
  Background run(OnSim({"verify", input.Path(), "--real-time", "--trace", trace.Path()}, chip));
  // Well past the start-up and the identification: the verify is reading the chip.
  for (;;) {
    std::error_code error;
    const auto size = std::filesystem::file_size(trace.Path(), error);
    if (!error && size > 200'000) break;
    ASSERT_NE(waitpid(run.Pid(), nullptr, WNOHANG), run.Pid()) << "the verify ended first";
    sched_yield();
  }
  kill(run.Pid(), SIGTERM);
  const ProcessRun done = run.Wait();
  EXPECT_EQ(done.status, 128 + SIGTERM) << done.err;
  EXPECT_EQ(done.out.rfind("verify: stopped by SIGTERM during verify at ", 0), 0u) << done.out;
  EXPECT_NE(done.err.find("z8prog: stopped by SIGTERM during Verify at "), std::string::npos)
      << done.err;
  EXPECT_NE(done.err.find("; the chip was only being read"), std::string::npos) << done.err;
}

}  // namespace
}  // namespace batch_test

namespace batch_test {
namespace {

// The process's state letter from /proc (R, S, T, ...); 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Ctrl-Z during a step suspends the command once the step is over, before the next one
// begins, and SIGCONT lets it finish as if nothing had happened. The command runs in a
// process group of its own in this session, as a shell's job does (in an orphaned group,
// as after setsid, the kernel drops the stop).
TEST(BatchResults, ASuspendTakesEffectBetweenSteps) {
  TempFile input("image.hex", HexFile(Pattern(256)));
  TempFile trace("trace", {}, false);
  TempFile err("err", {}, false);
  ChipFile chip;
  std::vector<std::string> args = OnSim({Z8PROG_BINARY, "auto", input.Path(), "--device",
                                         "z86e04", "--range", "0-FF", "--real-time", "--trace",
                                         trace.Path()},
                                        chip);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen("/dev/null", "rb", stdin) || !std::freopen("/dev/null", "wb", stdout) ||
        !std::freopen(err.Path().c_str(), "wb", stderr))
      _exit(126);
    setpgid(0, 0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ASSERT_GT(child, 0);
  for (;;) {  // the blank check has begun
    std::error_code error;
    const auto size = std::filesystem::file_size(trace.Path(), error);
    if (!error && size > 50'000) break;
    ASSERT_NE(ProcessState(child), 'Z') << "the command ended first";
    sched_yield();
  }
  kill(child, SIGTSTP);
  char state = 0;
  while ((state = ProcessState(child)) != 'T' && state != 'Z' && state != 0) sched_yield();
  EXPECT_EQ(state, 'T') << "the command did not suspend";
  kill(child, SIGCONT);
  EXPECT_EQ(WaitForChild(child), 0) << err.Content();
  // Asked during the blank check: it stops once the blank check is over.
  EXPECT_NE(err.Content().find("z8prog: suspended before programming"), std::string::npos)
      << err.Content();
  EXPECT_NE(err.Content().find(", the adapter parked; fg or SIGCONT goes on"), std::string::npos);
  const Image memory = chip.Memory();
  ASSERT_GE(memory.size(), 256u);
  EXPECT_EQ(Image(memory.begin(), memory.begin() + 256), Pattern(256));
}

}  // namespace
}  // namespace batch_test

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launch/command_line.h"
#include "tests/headless_run.h"

namespace {

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(CommandLine, BadOptionsAndValuesEndWithStatus2AndOneLine) {
  struct Case { std::vector<std::string> args; const char* named; };
  const std::vector<Case> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--sim", "--sim-ports", "4"}, "--sim-ports"},
      {{"--sim", "--sim-ports", "x1"}, "--sim-ports"},
      {{"--sim", "--sim-adapter", "-1"}, "--sim-adapter"},
      {{"--sim", "--sim-adapter", "2"}, "--sim-adapter"},  // only one port listed
      {{"--sim", "--sim-weak", "800:1"}, "--sim-weak"},     // past the chip
      {{"--sim", "--sim-weak", "12"}, "--sim-weak"},
      {{"--sim", "--sim-weak", "12:-3"}, "--sim-weak"},
      {{"--sim", "--sim-weak", "G0:1"}, "--sim-weak"},
      {{"--sim-ports", "2"}, "--sim-ports"},  // without --sim
      {{"--sim", "--keys"}, "--keys"},
      {{"--sim", "--keys", "-", "--keys", "-"}, "--keys"},
      {{"--sim", "--keys", "/nonexistent/keys"}, "--keys"},
      {{"--sim", "--keys", "/"}, "--keys"},  // a folder
      {{"--sim", "--keys", "/dev/zero"}, "--keys"},  // refused at its size limit, not grown without end
      {{"--sim", "--keys", "-", "--trace", "/nonexistent/trace"}, "--trace"},
      {{"--sim", "--keys", "-", "--screen", "/nonexistent/screen"}, "--screen"},
      {{"--sim", "--keys", "-", "--attrs", "/nonexistent/attrs"}, "--attrs"},
      {{"--sim", "--keys", "-", "--journal", "/nonexistent/journal"}, "--journal"},
      {{"--sim", "--keys", "-", "--screen", ""}, "--screen"},
      {{"--sim", "--sim-chip", "a.bin", "--sim-chip", "b.bin"}, "--sim-chip"},
      {{"--sim", "--sim-ports", "0"}, "--sim-ports"},
      {{"--sim", "--sim-ports"}, "--sim-ports"},  // the value is missing
      {{"--sim", "foo"}, "unknown command \"foo\"; the commands are "},
      {{"-"}, "unknown command \"-\""},
      {{"--sim", "--real-time"}, "--real-time: only with --keys"},
      {{"-x"}, "unknown option \"-x\"; try z8prog --help"},
      {{"--check-ports", "--sim", "--keys", "-"}, "--check-ports"},
      {{"--check-ports", "--real-time"}, "--check-ports"},
  };
  for (const Case& c : cases) {
    const ProcessRun run = RunBinary(c.args);
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// What each good option leaves in the parsed command line.
TEST(CommandLine, GoodOptionsAreTakenAsGiven) {
  std::vector<std::string> args = {
      "z8prog",      "--sim",       "--sim-ports", "3",     "--sim-adapter", "0",
      "--sim-chip",  "chip.bin",    "--sim-weak",  "1F:3",  "--sim-weak",    "7ff:0",
      "--keys",      "-",           "--real-time", "--screen", "s.txt",
      "--attrs",     "a.txt",       "--trace",     "t.txt"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  CommandLine line;
  std::string error;
  ASSERT_TRUE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error)) << error;
  EXPECT_TRUE(line.sim);
  EXPECT_EQ(line.simOptions.ports, 3);
  EXPECT_EQ(line.simOptions.adapterPort, 0);
  EXPECT_EQ(line.simOptions.chipFile, "chip.bin");
  ASSERT_EQ(line.simOptions.weak.size(), 2u);
  EXPECT_EQ(line.simOptions.weak[0].address, 0x1F);
  EXPECT_EQ(line.simOptions.weak[0].pulses, 3);
  EXPECT_EQ(line.simOptions.weak[1].address, 0x7FF);
  EXPECT_EQ(line.simOptions.weak[1].pulses, 0);
  EXPECT_TRUE(line.keys);
  EXPECT_EQ(line.keysFile, "-");
  EXPECT_TRUE(line.realTime);
  EXPECT_EQ(line.screenFile, "s.txt");
  EXPECT_EQ(line.attrsFile, "a.txt");
  EXPECT_EQ(line.traceFile, "t.txt");

  // Nothing given: the real PC, a terminal, no files.
  ASSERT_TRUE(ParseCommandLine(1, argv.data(), line, error));
  EXPECT_FALSE(line.sim || line.keys || line.realTime);
  EXPECT_EQ(line.simOptions.ports, 1);
  EXPECT_EQ(line.simOptions.adapterPort, 1);
  EXPECT_TRUE(line.simOptions.weak.empty());
  EXPECT_EQ(line.screenFile + line.attrsFile + line.traceFile, "");
}

TEST(CommandLine, UnknownKeyNameIsABadValue) {
  const std::string screen = TemporaryPath("screen");
  const ProcessRun run = RunBinary({"--sim", "--keys", "-", "--screen", screen}, "<Enter><Nope>");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("<Nope>"), std::string::npos) << run.err;
  EXPECT_EQ(LineCount(run.err), 1);
  EXPECT_EQ(ReadWholeFile(screen), "");  // nothing run
  std::remove(screen.c_str());
}

TEST(CommandLine, UsedUpScriptEndsWithStatus3ALastSnapshotAndOneLine) {
  const std::string screen = TemporaryPath("screen");
  const ProcessRun run = RunBinary({"--sim", "--keys", "-", "--screen", screen});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(LineCount(ReadWholeFile(screen)), 25);
  EXPECT_EQ(run.err, "z8prog: the key script is used up: the program asked for another key\n");
  std::remove(screen.c_str());
}

TEST(CommandLine, VersionAndHelpInLongAndShortForm) {
  for (const char* option : {"--version", "-V"}) {
    const ProcessRun run = RunBinary({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.out, "z8prog 2.0\n") << option;
  }
  for (const char* option : {"--help", "-h"}) {
    const ProcessRun run = RunBinary({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_NE(run.out.find("--sim-weak ADDR:N"), std::string::npos) << option;
    EXPECT_NE(run.out.find("-h, --help"), std::string::npos) << option;
    EXPECT_NE(run.out.find("--check-ports"), std::string::npos) << option;
  }
}

TEST(CommandLine, APcThatCannotBeProvidedEndsWithStatus1) {
  const std::string chip = TemporaryPath("chip.bin");
  WriteWholeFile(chip, std::string(1000, '\xFF'));
  const std::string e04 = TemporaryPath("e04.bin");
  WriteWholeFile(e04, std::string(1024, '\xFF'));
  struct Case { const char* name; std::vector<std::string> args; };
  const Case cases[] = {
      {"chip file of the wrong size", {"--sim", "--sim-chip", chip, "--keys", "-"}},
      {"no terminal", {"--sim"}},  // standard input and output are files
      {"endless chip file", {"--sim", "--sim-chip", "/dev/zero", "--keys", "-"}},
      // A weak byte past a Z86E04 is known to be wrong only once the chip file is read.
      {"weak byte past the chip", {"--sim", "--sim-chip", e04, "--sim-weak", "400:2", "--keys", "-"}},
      // The write-back could never succeed: refused before anything runs.
      {"chip file in a missing folder", {"--sim", "--sim-chip", "/nonexistent/chip.bin", "--keys", "-"}},
      {"chip file under a file", {"--sim", "--sim-chip", chip + "/chip.bin", "--keys", "-"}},
  };
  for (const Case& c : cases) {
    const ProcessRun run = RunBinary(c.args, "<Left><Enter>");
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(LineCount(run.err), 1) << c.name << ": " << run.err;
  }
  EXPECT_EQ(ReadWholeFile(chip).size(), 1000u);  // left as it was
  std::remove(chip.c_str());
  std::remove(e04.c_str());
}

TEST(CommandLine, OutputsThatCannotBeWrittenInFullAreReported) {
  // A device that takes nothing: the files open, every write fails. The other snapshot
  // file is written in full, so the message must name the right one.
  const std::string written = TemporaryPath("written");
  // Quit alone would end with 0, a used-up script with 3.
  for (const char* keys : {"<Left><Enter>", ""}) {
    for (const char* option : {"--trace", "--screen", "--attrs"}) {
      const char* other = std::string_view(option) == "--screen" ? "--attrs" : "--screen";
      const ProcessRun run =
          RunBinary({"--sim", "--keys", "-", option, "/dev/full", other, written}, keys);
      EXPECT_EQ(run.status, 1) << option << " " << keys;
      EXPECT_EQ(LineCount(run.err), *keys == '\0' ? 2 : 1) << run.err;  // a used-up script says so
      EXPECT_NE(run.err.find(std::string(option) + " /dev/full"), std::string::npos) << run.err;
    }
  }
  std::remove(written.c_str());
}

// Limits the child's files to 1024 bytes, as `ulimit -f 1` does.
void LimitFileSize() {
  const struct rlimit limit = {1024, 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The pipe whose reader is gone, as `--trace /dev/stdout | head -c N` leaves it once head
// has ended; the child gets its writing end as descriptor 3.
int brokenPipeWriter = -1;
void TraceIntoBrokenPipe() { dup2(brokenPipeWriter, 3); }

TEST(CommandLine, ATraceThatCannotBeWrittenEndsTheRunAsAFailure) {
  // Blank check over the whole chip: some hundred thousand trace lines.
  const std::string keys = "<Enter><Enter><Esc><Left><Enter>";
  const std::string trace = TemporaryPath("trace");
  ProcessRun run = RunBinary({"--sim", "--keys", "-", "--trace", trace}, keys, LimitFileSize);
  EXPECT_EQ(run.status, 1) << "a file past the size limit: " << run.err;
  EXPECT_NE(run.err.find("--trace " + trace + ": could not be written in full"), std::string::npos)
      << run.err;
  std::remove(trace.c_str());

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  brokenPipeWriter = ends[1];
  run = RunBinary({"--sim", "--keys", "-", "--trace", "/dev/fd/3"}, keys, TraceIntoBrokenPipe);
  close(ends[1]);
  EXPECT_EQ(run.status, 1) << "a broken pipe: " << run.err;
  EXPECT_NE(run.err.find("--trace /dev/fd/3: could not be written in full"), std::string::npos)
      << run.err;
}

TEST(CommandLine, AChipThatCannotBeWrittenBackIsReportedAndKeepsItsOldImage) {
  // Under a 1024-byte file size limit a Z86E08 image cannot be written; cut at 1024 bytes it
  // would pass for a Z86E04 on the next run.
  const std::string chip = TemporaryPath("chip.bin");
  std::string image(2048, '\xFF');
  image[5] = 0x12;
  WriteWholeFile(chip, image);
  WriteWholeFile(chip + ".options", "protect=1\nlownoise=0\n");
  struct Case { const char* keys; };
  // Quit ends the run by itself (0 would be success); a used-up script would be 3.
  for (const Case c : {Case{"<Left><Enter>"}, Case{""}}) {
    const ProcessRun run = RunBinary({"--sim", "--sim-chip", chip, "--keys", "-"}, c.keys, LimitFileSize);
    EXPECT_EQ(run.status, 1) << c.keys;
    // A used-up script says so on a line of its own.
    EXPECT_EQ(LineCount(run.err), *c.keys == '\0' ? 2 : 1) << run.err;
    EXPECT_NE(run.err.find(chip + ": File too large"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(chip), image);
    EXPECT_EQ(ReadWholeFile(chip + ".options"), "protect=1\nlownoise=0\n");
  }
  // Nothing is left beside it.
  const std::filesystem::path folder = std::filesystem::path(chip).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".z8tmp-"), std::string::npos) << entry.path();
  for (const std::string& path : {chip, chip + ".options"}) std::remove(path.c_str());
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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
      {{"--sim", "--keys", "-", "--trace", "/nonexistent/trace"}, "--trace"},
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

TEST(CommandLine, UnknownKeyNameIsABadValue) {
  const std::string screen = TemporaryPath("screen");
  const ProcessRun run = RunBinary({"--sim", "--keys", "-", "--screen", screen}, "<Enter><Nope>");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("<Nope>"), std::string::npos) << run.err;
  EXPECT_EQ(LineCount(run.err), 1);
  EXPECT_EQ(ReadWholeFile(screen), "");  // nothing run
  std::remove(screen.c_str());
}

TEST(CommandLine, UsedUpScriptEndsWithStatus3AndALastSnapshot) {
  const std::string screen = TemporaryPath("screen");
  const ProcessRun run = RunBinary({"--sim", "--keys", "-", "--screen", screen});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(LineCount(ReadWholeFile(screen)), 25);
  std::remove(screen.c_str());
}

TEST(CommandLine, VersionAndHelp) {
  ProcessRun run = RunBinary({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "z8prog 2.0\n");
  run = RunBinary({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--sim-weak ADDR:N"), std::string::npos);
}

TEST(CommandLine, APcThatCannotBeProvidedEndsWithStatus1) {
  const std::string chip = TemporaryPath("chip.bin");
  WriteWholeFile(chip, std::string(1000, '\xFF'));
  struct Case { const char* name; std::vector<std::string> args; };
  const Case cases[] = {
      {"chip file of the wrong size", {"--sim", "--sim-chip", chip, "--keys", "-"}},
      {"no terminal", {"--sim"}},  // standard input and output are files
  };
  for (const Case& c : cases) {
    const ProcessRun run = RunBinary(c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(LineCount(run.err), 1) << c.name << ": " << run.err;
  }
  EXPECT_EQ(ReadWholeFile(chip).size(), 1000u);  // left as it was
  std::remove(chip.c_str());
}

TEST(CommandLine, AChipThatCannotBeWrittenBackIsReported) {
  struct Case { const char* keys; int status; };
  // Quit ends the run by itself (0 would be success); a used-up script keeps its 3.
  for (const Case c : {Case{"<Left><Enter>", 1}, Case{"", 3}}) {
    const ProcessRun run =
        RunBinary({"--sim", "--sim-chip", "/nonexistent/chip.bin", "--keys", "-"}, c.keys);
    EXPECT_EQ(run.status, c.status) << c.keys;
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find("/nonexistent/chip.bin"), std::string::npos) << run.err;
  }
}

}  // namespace

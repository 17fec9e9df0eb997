// The options as a user writes them, through the real binary: every option that --help
// lists, in both spellings (a value as the next argument and after '='), each run showing
// that its value was taken; and the refusals of both front ends, each naming the option,
// what it expected, and the hint to --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "buffer/record_writer.h"
#include "tests/headless_run.h"

namespace {

// The options --help lists: every -x or --word after a blank, '[', '|' or '('.
std::set<std::string> HelpOptions() {
  const ProcessRun run = RunBinary({"--help"});
  EXPECT_EQ(run.status, 0);
  std::set<std::string> options;
  static const std::regex option(R"((?:^|[\s\[|(])(--?[A-Za-z][A-Za-z0-9-]*))");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), option);
       it != std::sregex_iterator(); ++it)
    options.insert((*it)[1]);
  return options;
}

// The files a case may name, made afresh for each run: CHIP a chip whose byte 0005 is
// programmed, HEX 16 bytes of Intel HEX, BIN four bytes, SERIAL the number 5, OUT a file
// not yet there.
class Files {
 public:
  Files() {
    std::string chip(2048, '\xFF');
    chip[5] = 0;
    WriteWholeFile(paths_[0], chip);
    std::vector<uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    WriteWholeFile(paths_[1], IntelHexText(bytes, 0));
    WriteWholeFile(paths_[2], std::string("\x11\x22\x33\x44", 4));
    WriteWholeFile(paths_[3], "5\n");
  }
  ~Files() {
    for (const std::string& path : paths_)
      for (const char* more : {"", ".options", ".lock"}) std::filesystem::remove(path + more);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  std::string Placed(const std::string& word) const {
    for (size_t i = 0; i < Names.size(); ++i)
      if (const size_t at = word.find(Names[i]); at != std::string::npos)
        return word.substr(0, at) + paths_[i] + word.substr(at + Names[i].size());
    return word;
  }
  std::string Out() const { return ReadWholeFile(paths_[4]); }

 private:
  static inline const std::vector<std::string> Names = {"CHIP", "HEX", "BIN", "SERIAL", "OUT"};
  std::vector<std::string> paths_ = {TemporaryPath("chip"), TemporaryPath("input.hex"),
                                     TemporaryPath("pairs.bin"), TemporaryPath("serial"),
                                     TemporaryPath("out")};
};

struct OptionCase {
  std::string option;             // as --help lists it
  std::string value;              // empty: a flag
  std::vector<std::string> rest;  // the rest of the line; file names as Files has them
  std::string input;              // standard input
  int status;
  std::string shows;  // in standard output, standard error or OUT: the value was taken
};

const std::vector<OptionCase> Cases = {
    // the commands' options
    {"--port", "LPT2", {"identify", "--sim", "--sim-ports", "2", "--sim-adapter", "2"}, "", 0,
     "identify: ok, LPT2"},
    {"--device", "z86e04", {"read", "OUT", "--format", "bin", "--sim"}, "", 0, "1024 bytes"},
    {"--format", "srec", {"read", "OUT", "--range", "0-0", "--sim"}, "", 0, "S1040000FFFC"},
    {"--range", "10-13", {"read", "OUT", "--format", "bin", "--sim"}, "", 0, "4 bytes"},
    {"--at", "10", {"read", "OUT", "--format", "ihex", "--range", "0-0", "--sim"}, "", 0,
     ":01001000FFF0"},
    {"--load", "odd", {"program", "BIN", "--range", "0-1", "--sim"}, "", 0, "checksum 0066"},
    {"--serial", "10:1:SERIAL", {"program", "HEX", "--range", "0-1F", "--sim"}, "", 0,
     "serial 5"},
    {"--quiet", "", {"identify", "--sim"}, "", 0, "identify: ok"},
    {"--json", "", {"identify", "--sim"}, "", 0, "\"command\":\"identify\""},
    // the simulated PC, for both front ends
    {"--sim", "", {"identify"}, "", 0, "identify: ok, LPT1"},
    {"--sim-ports", "3", {"identify", "--sim", "--sim-adapter", "3", "--port", "LPT3"}, "", 0,
     "identify: ok, LPT3"},
    {"--sim-adapter", "2", {"identify", "--sim", "--sim-ports", "2"}, "", 0, "identify: ok, LPT2"},
    {"--sim-chip", "CHIP", {"blank", "--sim"}, "", 1, "failed at blank check, address 0005"},
    {"--sim-weak", "6:0", {"program", "HEX", "--range", "0-F", "--sim"}, "", 1,
     "failed at programming, address 0006"},
    {"--sim-drift", "6", {"program", "HEX", "--range", "0-F", "--sim"}, "", 1,
     "failed at verify, address 0006"},
    {"--sim-late-id", "2", {"identify", "--sim"}, "", 3, "identify: failed at identify"},
    // the full screen's options
    {"--keys", "-", {"--sim", "--screen", "OUT"}, "<Enter><Enter><Snap> <Esc><Left><Enter>", 0,
     "Blank ok"},
    {"--real-time", "", {"--sim", "--keys", "-", "--screen", "OUT"}, "<Snap><Left><Enter>", 0,
     "Setup"},
    {"--screen", "OUT", {"--sim", "--keys", "-"}, "<Snap><Left><Enter>", 0, "Setup"},
    {"--attrs", "OUT", {"--sim", "--keys", "-"}, "<Snap><Left><Enter>", 0, "0E0E0E0E"},
    {"--trace", "OUT", {"identify", "--sim"}, "", 0, "out 037A"},
    {"--vcd", "OUT", {"identify", "--sim"}, "", 0, "$scope module adapter $end"},
    {"--journal", "OUT", {"--sim", "--keys", "-"}, "<Enter><Enter> <Esc><Left><Enter>", 0,
     "\"command\":\"blank\""},
    {"--check-ports", "", {"--sim"}, "", 0, "LPT1"},
    {"--risk-usb-timing", "", {"identify", "--sim"}, "", 0, "identify: ok"},
    {"--help", "", {}, "", 0, "usage: z8prog"},
    {"-h", "", {}, "", 0, "usage: z8prog"},
    {"--version", "", {}, "", 0, "z8prog 2.0"},
    {"-V", "", {}, "", 0, "z8prog 2.0"},
};

// The line with `spelled` in front of the rest (a command word stays first).
std::vector<std::string> Line(const OptionCase& c, const std::vector<std::string>& spelled,
                              const Files& files) {
  std::vector<std::string> line;
  for (const std::string& word : c.rest) line.push_back(files.Placed(word));
  const auto at = line.begin() + (line.empty() || line[0].starts_with('-') ? 0 : 1);
  std::vector<std::string> placed;
  for (const std::string& word : spelled) placed.push_back(files.Placed(word));
  line.insert(at, placed.begin(), placed.end());
  return line;
}

TEST(CommandLineOptions, EveryOptionOfHelpIsTakenInBothSpellings) {
  std::set<std::string> tried;
  for (const OptionCase& c : Cases) tried.insert(c.option);
  EXPECT_EQ(tried, HelpOptions()) << "each option of --help needs its case here";

  for (const OptionCase& c : Cases) {
    std::vector<std::vector<std::string>> spellings = {{c.option, c.value}, {c.option + "=" + c.value}};
    if (c.value.empty()) spellings = {{c.option}};
    for (const auto& spelled : spellings) {
      const Files files;
      const std::vector<std::string> line = Line(c, spelled, files);
      SCOPED_TRACE(::testing::PrintToString(line));
      const ProcessRun run = RunBinary(line, c.input);
      EXPECT_EQ(run.status, c.status) << run.err;
      const std::string seen = run.out + run.err + files.Out();
      EXPECT_NE(seen.find(c.shows), std::string::npos) << seen.substr(0, 2000);
    }
    // A flag takes no value; said so, naming it.
    if (c.value.empty() && c.option.starts_with("--")) {
      const Files files;
      const ProcessRun run = RunBinary(Line(c, {c.option + "=1"}, files), c.input);
      EXPECT_EQ(run.status, 2) << c.option;
      EXPECT_EQ(run.err, "z8prog: " + c.option + ": takes no value, got \"1\"; try z8prog --help\n");
    }
  }
}

TEST(CommandLineOptions, RefusalsNameTheOptionWhatItExpectedAndTheHint) {
  struct Refusal {
    std::vector<std::string> line;
    std::string message;  // after "z8prog: ", before "; try z8prog --help"
  };
  const std::vector<Refusal> refusals = {
      {{"--sim", "--sim-ports=4"}, "--sim-ports: bad value \"4\" (expected 1, 2 or 3)"},
      {{"--sim", "--sim-ports"}, "--sim-ports: the value is missing (expected 1, 2 or 3)"},
      {{"--sim", "--sim-weak", "800:1"},
       "--sim-weak: bad value \"800:1\" (expected ADDR:N, ADDR hexadecimal 0 to 7FF, N decimal)"},
      {{"--sim-p", "2"}, "unknown option \"--sim-p\""},  // no abbreviations
      {{"-hV"}, "unknown option \"-hV\""},
      {{"--port=LPT1"}, "--port: an option of the commands, not of the full-screen program"},
      {{"--sim", "--trace", "a", "--trace=b"}, "--trace: given twice (expected once)"},
      {{"--sim", "--keys", "-", "--", "--screen"},
       "unknown command \"--screen\"; the commands are identify, blank, read, verify, program, "
       "auto, lock and check"},
      {{"--sim", "identify"}, "\"identify\" is a command: it comes first, as in z8prog identify [OPTIONS]"},
      {{"frobnicate"}, "unknown command \"frobnicate\"; the commands are identify, blank, read, "
                       "verify, program, auto, lock and check"},
      {{"--check-ports", "--risk-usb-timing"},
       "--check-ports: takes only --sim, its options, --trace, --vcd and --journal"},
      {{"read", "x.hex", "--range", "0-800"}, "--range: END is above the device's last address (7FF)"},
      {{"read", "x.hex", "--range", "0-400", "--device", "z86e04"},
       "--range: END is above the device's last address (3FF)"},
      {{"--real-time"}, "--real-time: only with --keys"},
      {{"blank", "--bogus"}, "unknown option \"--bogus\""},
      {{"blank", "--port=LPT4"},
       "--port: bad value \"LPT4\" (expected LPT1, LPT2, LPT3 or /dev/parportN)"},
      {{"read", "x.hex", "--range"},
       "--range: the value is missing (expected START-END, hexadecimal device addresses)"},
      {{"blank", "--json=yes"}, "--json: takes no value, got \"yes\""},
      {{"blank", "--keys", "x"}, "--keys: an option of the full-screen program, not of the commands"},
      {{"blank", "-V"}, "--version: an option of the full-screen program, not of the commands"},
      {{"identify", "--real-time"}, "--real-time: only with --sim"},
      {{"blank", "--sim", "--range=0-10"}, "--range: not used by blank, which checks the whole device"},
      {{"blank", "--sim", "extra"}, "unexpected argument \"extra\""},
      {{"read", "-", "--sim"},
       "read -: standard output has no name to tell the format by; give --format"},
      {{"verify", "-", "--sim"},
       "verify -: standard input has no name to tell the format by; give --format"},
  };
  for (const Refusal& r : refusals) {
    const ProcessRun run = RunBinary(r.line);
    SCOPED_TRACE(::testing::PrintToString(r.line));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "z8prog: " + r.message + "; try z8prog --help\n");
    EXPECT_EQ(run.out, "");
  }
}

// After "--" every argument is an operand, even one that looks like an option.
TEST(CommandLineOptions, DoubleDashEndsTheOptions) {
  const ProcessRun run = RunBinary({"program", "--format=ihex", "--sim", "--", "--range.hex"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.err, "z8prog: --range.hex: cannot be opened: No such file or directory\n");
}

}  // namespace

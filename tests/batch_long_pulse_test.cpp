// A program pulse longer than the bound fails the chip in batch mode: the command runs in
// this process on the simulator, on a clock whose waits take exactly what they ask except one
// program pulse, held as long as the case says, so that the widths on both sides of the
// bound are exact. Through the real path a pulse is held by the preloaded stall instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "adapter/pulse_telemetry.h"
#include "tests/test_program.h"
#include "batch/batch_command_line.h"
#include "batch/batch_run.h"
#include "device/burn_journal.h"
#include "launch/command_line.h"
#include "platform/pc/backend.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/program_end.h"
#include "sim/simulated_adapter.h"
#include "sim/simulated_pc.h"
#include "tests/batch_fixture.h"
#include "tests/child_process.h"
#include "tests/real_path_run.h"

namespace batch_test {
namespace {

using Json = nlohmann::json;

// Virtual time: each wait takes what it asks, and the `held`-th 1 ms wait (a program pulse:
// no other wait of a programming is 1 ms) `extra` microseconds more.
class HeldPulseClock final : public Backend {
 public:
  HeldPulseClock(int held, int64_t extra) : held_(held), extra_(extra) {}
  uint8_t ReadKeyByte() override { EndProgram(3); }
  void Wait(uint16_t ms) override {
    now_ += Microseconds{ms * 1000};
    if (ms == 1 && ++pulses_ == held_) now_ += Microseconds{extra_};
  }
  Microseconds Now() override { return now_; }
  void Bell() override {}
  void RunShell() override {}

 private:
  int held_;
  int64_t extra_;
  int pulses_ = 0;
  Microseconds now_{0};
};

struct BatchResult {
  int status;
  std::string out, err;
  bool protectedChip;
};

// The command `args` on the simulator's blank chip, its `held`-th program pulse `extra` us
// longer, with a journal (and --json when `json`).
BatchResult RunHeld(std::vector<std::string> args, int held, int64_t extra,
                    const std::string& journalFile, bool json = true) {
  args.insert(args.begin(), "z8prog");
  args.insert(args.end(), {"--journal", journalFile, "--sim"});
  if (json) args.push_back("--json");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  CommandLine pc;
  BatchLine line;
  std::string error;
  EXPECT_TRUE(ParseBatchCommandLine(static_cast<int>(argv.size()), argv.data(), pc, line, error))
      << error;
  ResetProgramState();
  ResetStopState();
  SimulatedPc simulated;
  EXPECT_TRUE(BuildSimulatedPc(pc.simOptions, simulated, error)) << error;
  PcSetup setup;
  setup.backend = std::make_unique<HeldPulseClock>(held, extra);
  setup.ports = std::move(simulated.ports);
  setup.portBase = simulated.portBase;
  line.listedPorts = {"simulated", "", ""};
  journal.path = journalFile;
  journal.version = "z8prog test";
  journal.portFiles = line.listedPorts;
  InstallPc(std::move(setup));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  BatchResult result{RunBatch(programOperations, {buffer, loading}, line, nullptr), "", "", false};
  result.out = testing::internal::GetCapturedStdout();
  result.err = testing::internal::GetCapturedStderr();
  result.protectedChip = simulated.adapter->Chip().protect;
  InstallPc(PcSetup{});
  ResetStopState();
  ResetProgramState();
  return result;
}

std::string Milliseconds(int64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(microseconds / 1000),
                static_cast<long long>(microseconds % 1000));
  return text;
}

// 1500 us is a pulse within the bound, 1501 us one beyond it: the chip fails at the address of
// the first long pulse (each byte that matches at once takes two pulses), with no verify and,
// for auto, no protect pulse; the result and the journal line say failed with the pulse
// figures, and standard error says what to do with the chip.
TEST(BatchLongPulse, APulseOverTheBoundFailsTheChipAtItsAddress) {
  TempFile input("in.hex", HexFile(Pattern(16)));
  const struct {
    std::vector<std::string> args;
    int held;
    int64_t width;
    std::string address;  // empty: the chip is good
  } cases[] = {
      {{"program", input.Path(), "--range", "0-F"}, 1, 1500, ""},
      {{"program", input.Path(), "--range", "0-F"}, 1, 1501, "0000"},
      {{"program", input.Path(), "--range", "0-F"}, 7, 1501, "0003"},
      {{"program", input.Path(), "--range", "4-F"}, 24, 4948, "000F"},  // the last, extra pulse
      {{"auto", input.Path(), "--range", "0-F"}, 3, 1500, ""},
      {{"auto", input.Path(), "--range", "0-F"}, 3, 1501, "0001"},
  };
  for (const auto& c : cases) {
    const bool good = c.address.empty();
    const std::string name = c.args[0] + " " + c.args[3] + ", pulse " + std::to_string(c.held) +
                             " of " + std::to_string(c.width) + " us";
    TempFile journalFile("journal");
    const BatchResult run = RunHeld(c.args, c.held, c.width - 1000, journalFile.Path());
    EXPECT_EQ(run.status, good ? 0 : 1) << name << "\n" << run.err;
    const Json result = Json::parse(run.out, nullptr, false);
    const Json line = Json::parse(journalFile.Content(), nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << name << ": " << run.out;
    ASSERT_FALSE(line.is_discarded()) << name << ": " << journalFile.Content();
    for (const Json& record : {result, line}) {
      EXPECT_EQ(record["result"], good ? "ok" : "failed") << name;
      EXPECT_EQ(record["long_pulses"], good ? 0 : 1) << name;
      EXPECT_EQ(record["longest_pulse_us"], c.width) << name;
      EXPECT_FALSE(record.contains("wanted") || record.contains("read")) << name;
      EXPECT_EQ(record.contains("option_pulse_us"), c.args[0] == "auto" && good) << name;
      if (good) continue;
      EXPECT_EQ(record["step"], "programming") << name;
      EXPECT_EQ(record["address"], c.address) << name;
    }
    EXPECT_EQ(run.protectedChip, c.args[0] == "auto" && good) << name;
    EXPECT_EQ(run.err, good ? "" : "z8prog: a program pulse at " + c.address + " lasted " +
                                       Milliseconds(c.width) + " against the 1 ms pulse (more "
                                       "than 1.500 ms): the chip may be over-stressed; set it "
                                       "aside, whatever it reads back\n")
        << name;
  }
}

// The result line names the first long pulse's address and length; standard error counts
// the long pulses. A byte that will not program keeps its own failure, and the long pulse is
// said beside it.
TEST(BatchLongPulse, TheResultLineNamesThePulse) {
  TempFile input("in.hex", HexFile(Pattern(16)));
  TempFile journalFile("journal");
  const BatchResult run =
      RunHeld({"program", input.Path(), "--range", "0-F"}, 5, 2100, journalFile.Path(), false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("program: failed at programming, address 0002: a program pulse lasted "
                          "3.100 ms against its 1 ms, 16 bytes, checksum ",
                          0),
            0u)
      << run.out;

  const BatchResult weak = RunHeld({"program", input.Path(), "--range", "0-F", "--sim-weak", "3:0"},
                                   1, 600, journalFile.Path(), false);
  EXPECT_EQ(weak.status, 1);
  EXPECT_EQ(weak.out.rfind("program: failed at programming, address 0003: wanted ", 0), 0u)
      << weak.out;
  EXPECT_NE(weak.err.find("z8prog: a program pulse at 0000 lasted 1.600 ms against the 1 ms "
                          "pulse"),
            std::string::npos)
      << weak.err;
}

// Through the real path the pulse is held on the real clock (the preloaded stall sleeps 5 ms
// inside the first pulse). With the standard bound the chip fails at 0000; with the tests' seam at a generous bound the same run is good, and a seam that is no whole
// number in range leaves the standard bound.
TEST(BatchLongPulse, AHeldPulseOnTheRealClockFailsTheChip) {
  SKIP_WITHOUT_PORT_ACCESS();
  TempFile input("in.hex", HexFile(Pattern(16)));
  const struct {
    const char* seam;  // nullptr: unset
    int status;
  } cases[] = {{nullptr, 1}, {"60000000", 0}, {"0", 1}, {"1500x", 1}, {"3600000001", 1}};
  for (const auto& c : cases) {
    const std::string name = c.seam == nullptr ? "unset" : c.seam;
    TempFile journalFile("journal");
    const ProcessRun run = RunProcess(
        {Z8PROG_BINARY, "program", input.Path(), "--range", "0-F", "--journal", journalFile.Path()},
        {}, [&] {
          PreloadIntoProgram(std::string(Z8CRASHAT_LIBRARY) + ":" + Z8PPDEV_LIBRARY);
          setenv("Z8_STALL_PULSE", "1:5", 1);
          if (c.seam == nullptr) {
            LongPulseBoundIsTheStandardOne();
          } else {
            setenv("Z8PROG_LONG_PULSE_US", c.seam, 1);
          }
        });
    EXPECT_EQ(run.status, c.status) << name << "\n" << run.err;
    const Json line = Json::parse(journalFile.Content(), nullptr, false);
    ASSERT_FALSE(line.is_discarded()) << name << ": " << journalFile.Content();
    EXPECT_GE(line["longest_pulse_us"].get<int64_t>(), 6000) << name;
    if (c.status == 0) {
      EXPECT_EQ(run.out.rfind("program: ok, 16 bytes", 0), 0u) << name << ": " << run.out;
      continue;
    }
    EXPECT_EQ(line["result"], "failed") << name;
    EXPECT_EQ(line["step"], "programming") << name;
    EXPECT_EQ(line["address"], "0000") << name;
    EXPECT_GE(line["long_pulses"].get<int>(), 1) << name;
    EXPECT_EQ(run.out.rfind("program: failed at programming, address 0000: a program pulse "
                            "lasted ",
                            0),
              0u)
        << name << ": " << run.out;
    EXPECT_NE(run.err.find("z8prog: a program pulse at 0000 lasted "), std::string::npos)
        << name << ": " << run.err;
    EXPECT_NE(run.err.find("the chip may be over-stressed; set it aside"), std::string::npos)
        << name << ": " << run.err;
  }
}

}  // namespace
}  // namespace batch_test

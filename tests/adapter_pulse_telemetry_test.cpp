// Pulse-width telemetry against the simulator's own measurement of the same pulses, on a
// clock whose waits run long by different amounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/pulse_telemetry.h"
#include "adapter/sequences.h"
#include "tests/test_program.h"
#include "device/burn_journal.h"
#include "buffer/data_buffer.h"
#include "platform/pc/backend.h"
#include "platform/pc/program_end.h"
#include "sim/simulated_adapter.h"
#include "sim/simulated_pc.h"
#include "tests/screen_sequences.h"

namespace {

// The test's clock: every reading of it and every port write takes time, and each 1 ms wait
// overruns by the next amount of a fixed round, as waits do when the system takes the
// processor away.
Microseconds clockNow{0};

class OverrunningClock final : public Backend {
 public:
  uint8_t ReadKeyByte() override { EndProgram(3); }
  void Wait(uint16_t ms) override {
    clockNow += Microseconds{ms * 1000};
    if (ms == 1) clockNow += Overruns[waits_++ % Overruns.size()];
  }
  Microseconds Now() override { return clockNow++; }
  void Bell() override {}
  void RunShell() override {}

 private:
  static constexpr std::array<Microseconds, 7> Overruns = {
      Microseconds{0}, Microseconds{800}, Microseconds{3}, Microseconds{498},
      Microseconds{3100}, Microseconds{0}, Microseconds{501}};
  size_t waits_ = 0;
};

class SlowPort final : public ParallelPortRegisters {
 public:
  explicit SlowPort(std::unique_ptr<ParallelPortRegisters> port) : port_(std::move(port)) {}
  void WriteData(uint8_t value) override {
    clockNow += Microseconds{2};
    port_->WriteData(value);
  }
  void WriteControl(uint8_t value) override {
    clockNow += Microseconds{2};
    port_->WriteControl(value);
  }
  uint8_t ReadStatus() override { return port_->ReadStatus(); }

 private:
  std::unique_ptr<ParallelPortRegisters> port_;
};

TEST(PulseTelemetry, MeasuresThePulsesTheSimulatorSaw) {
  ResetProgramState();
  SimOptions options;
  options.weak = {{0x03, 4}, {0x09, 7}};
  SimulatedPc pc;
  std::string error;
  ASSERT_TRUE(BuildSimulatedPc(options, pc, error)) << error;
  const std::shared_ptr<SimulatedAdapter> sim = pc.adapter;
  PcSetup setup;
  setup.backend = std::make_unique<OverrunningClock>();
  setup.ports = std::move(pc.ports);
  setup.ports[0] = std::make_unique<SlowPort>(std::move(setup.ports[0]));
  setup.portBase = pc.portBase;
  InstallPc(std::move(setup));
  SelectPort(programAdapter, pc.portBase[0]);
  AdapterStartup(programAdapter);
  ASSERT_TRUE(ReadAdapterId(programAdapter));
  for (int i = 0; i < 16; ++i) buffer.DataBuffer[i] = static_cast<uint8_t>(i * 17);

  ResetPulseTelemetry(programAdapter);
  ASSERT_TRUE(adapter_test::ProgramRange(0, 15, 0).ok);
  ProgramProtect(programAdapter);

  const std::vector<PulseRecord>& program = sim->ProgramPulses();
  ASSERT_EQ(program.size(), 14u * 2 + 4 + 7);
  ASSERT_EQ(sim->OptionPulses().size(), 1u);
  const auto longer = [](const PulseRecord& p) { return p.width.count() > LongPulseMicroseconds; };
  const int longInSim = static_cast<int>(std::count_if(program.begin(), program.end(), longer));
  const int64_t longestInSim =
      std::max_element(program.begin(), program.end(), [](const auto& a, const auto& b) {
        return a.width < b.width;
      })->width.count();
  // The round of overruns puts pulses on both sides of the 1.5 ms line.
  ASSERT_GT(longInSim, 0);
  ASSERT_LT(longInSim, static_cast<int>(program.size()));

  EXPECT_EQ(programAdapter.pulseTelemetry.pulses, static_cast<int>(program.size()) + 1);
  EXPECT_EQ(programAdapter.pulseTelemetry.longPulses, longInSim);
  EXPECT_EQ(programAdapter.pulseTelemetry.longestMicroseconds, longestInSim);
  EXPECT_EQ(programAdapter.runPulseTelemetry.pulses, programAdapter.pulseTelemetry.pulses);
  EXPECT_TRUE(sim->Faults().empty());

  // A reset starts the figures of the next operation; those of the run go on.
  ResetPulseTelemetry(programAdapter);
  ProgramLowNoise(programAdapter);
  EXPECT_EQ(programAdapter.pulseTelemetry.pulses, 1);
  EXPECT_EQ(programAdapter.pulseTelemetry.longPulses, 0);
  EXPECT_EQ(programAdapter.pulseTelemetry.longestMicroseconds, 0);
  EXPECT_EQ(programAdapter.runPulseTelemetry.pulses, static_cast<int>(program.size()) + 2);
  EXPECT_EQ(programAdapter.runPulseTelemetry.longestMicroseconds, longestInSim);
  InstallPc(PcSetup{});
}

// A program pulse is long when it lasted more than 1.5 ms: 1500 us is not long, 1501 us is.
TEST(PulseTelemetry, ALongPulseIsOneOfMoreThan1500Microseconds) {
  const struct {
    int64_t width;
    int longPulses;
  } cases[] = {{1000, 0}, {1499, 0}, {1500, 0}, {1501, 1}, {4948, 1}};
  for (const auto& c : cases) {
    ResetProgramState();
    PulseBegins(programAdapter, Microseconds{10'000}, false);
    PulseEnds(programAdapter, Microseconds{10'000 + c.width});
    EXPECT_EQ(programAdapter.pulseTelemetry.longPulses, c.longPulses) << c.width;
    EXPECT_EQ(programAdapter.pulseTelemetry.longestMicroseconds, c.width);
    // An option pulse is meant to be long: never counted so.
    PulseBegins(programAdapter, Microseconds{20'000}, true);
    PulseEnds(programAdapter, Microseconds{20'000 + c.width});
    EXPECT_EQ(programAdapter.pulseTelemetry.longPulses, c.longPulses) << c.width;
  }
}

// A journal line carries the pulses of its own operation: a Verify after a Program and a
// Lock in the same run shows none of theirs, and a Lock shows its option pulse alone.
TEST(PulseTelemetry, AnOperationsJournalFiguresAreItsOwn) {
  ResetProgramState();
  PcSetup setup;
  setup.backend = std::make_unique<OverrunningClock>();
  InstallPc(std::move(setup));
  const OperationRange range{0, 0x7FF, 0, 0x7FF};
  ResetPulseTelemetry(programAdapter);
  const ChipOperation program = BeginOperation(programJournal, programAdapter, "program", range);
  for (const int64_t width : {1000, 2600, 1100}) {
    PulseBegins(programAdapter, Microseconds{50'000}, false);
    PulseEnds(programAdapter, Microseconds{50'000 + width});
  }
  const JsonObject programmed = OperationFields(programJournal, programAdapter, program);
  const ChipOperation lock = BeginOperation(programJournal, programAdapter, "lock", range);
  PulseBegins(programAdapter, Microseconds{90'000}, true);
  PulseEnds(programAdapter, Microseconds{90'000 + 200'000});
  const nlohmann::json locked =
      nlohmann::json::parse(OperationFields(programJournal, programAdapter, lock).Text());
  const ChipOperation verify = BeginOperation(programJournal, programAdapter, "verify", range);
  const nlohmann::json verified =
      nlohmann::json::parse(OperationFields(programJournal, programAdapter, verify).Text());
  const nlohmann::json ownPulses = nlohmann::json::parse(programmed.Text());
  InstallPc(PcSetup{});

  EXPECT_EQ(ownPulses["pulses"], 3);
  EXPECT_EQ(ownPulses["long_pulses"], 1);
  EXPECT_EQ(ownPulses["longest_pulse_us"], 2600);
  EXPECT_FALSE(ownPulses.contains("option_pulse_us"));
  EXPECT_EQ(locked["pulses"], 1);
  EXPECT_EQ(locked["option_pulse_us"], 200'000);
  EXPECT_FALSE(locked.contains("longest_pulse_us"));
  EXPECT_EQ(verified["pulses"], 0);
  EXPECT_EQ(verified["long_pulses"], 0);
  EXPECT_EQ(verified["longest_pulse_us"], 0);
  EXPECT_FALSE(verified.contains("option_pulse_us"));
}

}  // namespace

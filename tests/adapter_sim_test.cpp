// The chip sequences against the simulated adapter and chip: what lands in the chip, what
// comes back, and not one broken electrical rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "adapter/emergency_stop.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/sequences.h"
#include "tests/test_program.h"
#include "state/settings.h"
#include "buffer/data_buffer.h"
#include "platform/pc/backend.h"
#include "platform/pc/program_end.h"
#include "platform/pc/video.h"
#include "sim/simulated_adapter.h"
#include "sim/simulated_pc.h"
#include "tests/adapter_fixture.h"
#include "tests/screen_sequences.h"
#include "tests/headless_run.h"

namespace adapter_test {
namespace {

// Virtual time; `onWait`, when set, runs at each wait (to stop a sequence part-way).
class VirtualBackend final : public Backend {
 public:
  uint8_t ReadKeyByte() override { EndProgram(3); }
  void Wait(uint16_t ms) override {
    now_ += Microseconds{ms * 1000};
    if (onWait) onWait(ms);
  }
  Microseconds Now() override { return now_; }
  void Bell() override {}
  void RunShell() override {}
  void (*onWait)(uint16_t) = nullptr;

 private:
  Microseconds now_{0};
};

class AdapterOnSimulator : public testing::Test {
 protected:
  // A simulated PC with the adapter on LPT1, started up and identified as at program start.
  void Start(SimOptions options = {}) {
    ResetProgramState();
    SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(BuildSimulatedPc(options, pc, error)) << error;
    sim = pc.adapter;
    PcSetup setup;
    auto b = std::make_unique<VirtualBackend>();
    backend = b.get();
    setup.backend = std::move(b);
    setup.ports = std::move(pc.ports);
    setup.portBase = pc.portBase;
    InstallPc(std::move(setup));
    SelectPort(programAdapter, pc.portBase[0]);
    AdapterStartup(programAdapter);
    identified = ReadAdapterId(programAdapter);
  }
  void UseChip(std::vector<uint8_t> memory) {
    sim->Chip() = MakeChip(std::move(memory), false, false);
    programState.settings.DeviceTop = static_cast<uint16_t>(sim->Chip().memory.size() - 1);
  }
  void TearDown() override {
    if (sim) {
      EXPECT_TRUE(sim->Faults().empty()) << sim->Faults().front();
    }
  }
  static void FillPattern() {
    for (int i = 0; i < DataBufferSize; ++i) buffer.DataBuffer[i] = static_cast<uint8_t>(i * 7 + 3);
  }

  std::shared_ptr<SimulatedAdapter> sim;
  VirtualBackend* backend = nullptr;
  bool identified = false;
};

TEST_F(AdapterOnSimulator, IdentifiesTheSimulatedAdapterOnlyWhereItIs) {
  Start();
  EXPECT_TRUE(identified);
  EXPECT_EQ(Shadows(), (std::vector<uint8_t>{0xFE, 0xE4, 0xEC, 0x7F, 0xFF}));
  EXPECT_EQ(sim->Latches()[4], 0x7F);  // the adapter holds what the shadows say
  SimOptions onLpt2;
  onLpt2.ports = 2;
  onLpt2.adapterPort = 2;
  Start(onLpt2);
  EXPECT_FALSE(identified);  // LPT1 is a bare port
  SelectPort(programAdapter, 0x278);
  EXPECT_TRUE(ReadAdapterId(programAdapter));
}

TEST_F(AdapterOnSimulator, BlankScanOnBlankChips) {
  for (int size : {2048, 1024}) {
    SCOPED_TRACE(size);
    Start();
    UseChip(std::vector<uint8_t>(size, 0xFF));
    EXPECT_EQ(BlankScan(), SequenceResult{});
  }
  std::vector<uint8_t> used(2048, 0xFF);
  used[0x345] = 0x7F;
  Start();
  UseChip(used);
  const SequenceResult r = BlankScan();
  EXPECT_EQ(FailedAt(r), 0x345);
  EXPECT_EQ(r.mismatch, (ByteMismatch{true, 0x345, 0xFF, 0x7F}));
}

TEST_F(AdapterOnSimulator, ProgramVerifyAndReadBackTheWholeChip) {
  Start();
  FillPattern();
  const auto image = buffer.DataBuffer;
  EXPECT_TRUE(ProgramRange(0, 2047, 0).ok);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), sim->Chip().memory.begin()));
  EXPECT_TRUE(VerifyRange(0, 2047, 0).ok);
  buffer.DataBuffer.fill(0);
  ReadRange(0, 2047, 0);
  EXPECT_EQ(buffer.DataBuffer, image);

  // Two pulses a byte (the one that took and the extra one), each at least 1 ms.
  EXPECT_EQ(sim->ProgramPulses().size(), 2u * 2048);
  for (const PulseRecord& p : sim->ProgramPulses()) ASSERT_GE(p.width.count(), 1000);
  EXPECT_EQ(sim->Chip().pulseCount[2047], 2);

  buffer.DataBuffer[0x12C] ^= 0x01;
  EXPECT_EQ(FailedAt(VerifyRange(0, 2047, 0)), 0x12C);
}

// The sequences work on the image, device type and sink they are given: the program's
// buffer, the settings and the screen stay as they were, and every cell, filler cells too,
// goes to the sink.
TEST_F(AdapterOnSimulator, SequencesUseTheDataAndSinkTheyAreGiven) {
  struct CountingSink final : ProgressSink {
    int cells = 0;
    void Cell() override { ++cells; }
  };
  Start();
  UseChip(std::vector<uint8_t>(1024, 0xFF));
  programState.settings.DeviceTop = 2047;  // what the sequences are given decides, not the settings
  buffer.DataBuffer.fill(0x5A);
  const auto bufferBefore = buffer.DataBuffer;
  const auto screen = [] {
    const auto cells = VideoMemory(ColourTextSegment);
    return std::vector<uint16_t>(cells.begin(), cells.end());
  };
  const std::vector<uint16_t> screenBefore = screen();
  BufferBytes image;
  image.fill(0xFF);
  for (int i = 0; i < 16; ++i) image[100 + i] = static_cast<uint8_t>(i * 9);
  const ChipRange range{0x20, 0x2F, 100, 1023};

  CountingSink blank, program, verify, read;
  EXPECT_TRUE(BlankScan(programAdapter, 1023, blank).ok);
  EXPECT_TRUE(ProgramRange(programAdapter, range, image, program).ok);
  EXPECT_TRUE(
      std::equal(image.begin() + 100, image.begin() + 116, sim->Chip().memory.begin() + 0x20));
  EXPECT_TRUE(VerifyRange(programAdapter, range, image, verify).ok);
  BufferBytes readBack;
  readBack.fill(0);
  ReadRange(programAdapter, range, readBack, read);
  EXPECT_TRUE(std::equal(readBack.begin() + 100, readBack.begin() + 116, image.begin() + 100));
  EXPECT_EQ(std::count(readBack.begin(), readBack.end(), 0), 2048 - 16 + 1);  // image[100] is 0

  EXPECT_EQ(blank.cells, 8);  // at byte 128, then every 127 bytes of 1024
  EXPECT_EQ(program.cells, 16);
  EXPECT_EQ(verify.cells, 15);
  EXPECT_EQ(read.cells, 15);
  EXPECT_EQ(buffer.DataBuffer, bufferBefore);
  EXPECT_EQ(programState.settings.DeviceTop, 2047);
  EXPECT_EQ(screen(), screenBefore);
}

TEST_F(AdapterOnSimulator, RangesWithABufferOffset) {
  Start();
  FillPattern();
  EXPECT_TRUE(ProgramRange(0x100, 0x1FF, 0x300).ok);
  const auto& chip = sim->Chip().memory;
  EXPECT_EQ(chip[0x0FF], 0xFF);
  EXPECT_EQ(chip[0x100], buffer.DataBuffer[0x300]);
  EXPECT_EQ(chip[0x1FF], buffer.DataBuffer[0x3FF]);
  EXPECT_EQ(chip[0x200], 0xFF);
  EXPECT_TRUE(VerifyRange(0x100, 0x1FF, 0x300).ok);
  EXPECT_EQ(FailedAt(VerifyRange(0x100, 0x1FF, 0x301)), 0x100);
  ReadRange(0x1F0, 0x1FF, 0x7F8);  // cut at the end of the buffer
  EXPECT_EQ(buffer.DataBuffer[0x7F8], chip[0x1F0]);
  EXPECT_EQ(buffer.DataBuffer[0x7FF], chip[0x1F7]);
}

// FillPattern repeats every 100h, so only an offset that is no multiple of it tells a byte
// taken by buffer index from one taken by device address.
TEST_F(AdapterOnSimulator, RangesWithAnOffsetThatIsNoMultipleOf100h) {
  Start();
  FillPattern();
  const auto image = buffer.DataBuffer;
  constexpr int first = 0x10, last = 0x4F, index = 0x135;
  EXPECT_TRUE(ProgramRange(first, last, index).ok);
  const auto& chip = sim->Chip().memory;
  EXPECT_EQ(chip[first - 1], 0xFF);
  for (int a = first; a <= last; ++a) ASSERT_EQ(chip[a], image[a - first + index]) << a;
  EXPECT_EQ(chip[last + 1], 0xFF);
  EXPECT_TRUE(VerifyRange(first, last, index).ok);
  buffer.DataBuffer.fill(0);
  ReadRange(first, last, index);
  for (int a = first; a <= last; ++a) ASSERT_EQ(buffer.DataBuffer[a - first + index], chip[a]) << a;
  EXPECT_EQ(buffer.DataBuffer[index - 1], 0);
  EXPECT_EQ(buffer.DataBuffer[index + last - first + 1], 0);
}

TEST_F(AdapterOnSimulator, OptionProgramming) {
  struct Case { void (*run)(Adapter&); bool protect, lowNoise; };
  for (const Case& c : {Case{ProgramProtect, true, false}, Case{ProgramLowNoise, false, true}}) {
    Start();
    c.run(programAdapter);
    EXPECT_EQ(sim->Chip().protect, c.protect);
    EXPECT_EQ(sim->Chip().lowNoise, c.lowNoise);
    ASSERT_EQ(sim->OptionPulses().size(), 1u);
    EXPECT_GE(sim->OptionPulses()[0].count(), 200000);
    EXPECT_TRUE(sim->ProgramPulses().empty());
    EXPECT_TRUE(std::all_of(sim->Chip().memory.begin(), sim->Chip().memory.end(),
                            [](uint8_t b) { return b == 0xFF; }));
    // Still parked, and a blank check after it sees the blank chip.
    EXPECT_FALSE(sim->Lines().powered);
    EXPECT_TRUE(BlankScan().ok);
  }
}

TEST_F(AdapterOnSimulator, WeakBytes) {
  struct Case { int pulses; int result; int given; };
  for (const Case& c : {Case{3, Ok, 3}, Case{25, Ok, 25}, Case{0, 0x123, 25}}) {
    SCOPED_TRACE(c.pulses);
    SimOptions weak;
    weak.weak = {{0x123, c.pulses}};
    Start(weak);
    FillPattern();
    EXPECT_EQ(FailedAt(ProgramRange(0, 2047, 0)), c.result);
    const SimulatedChip& chip = sim->Chip();
    EXPECT_EQ(chip.pulseCount[0x123], c.given);
    EXPECT_EQ(chip.pulseCount[0x122], 2);
    EXPECT_EQ(chip.memory[0x122], buffer.DataBuffer[0x122]);
    if (c.result == Ok) {
      EXPECT_EQ(chip.memory[0x123], buffer.DataBuffer[0x123]);
      EXPECT_TRUE(VerifyRange(0, 2047, 0).ok);
    } else {
      EXPECT_EQ(chip.memory[0x123], 0xFF);
      EXPECT_EQ(chip.pulseCount[0x124], 0);  // nothing after the failing byte is touched
      EXPECT_EQ(chip.memory[0x124], 0xFF);
    }
    EXPECT_FALSE(sim->Lines().powered);
    EXPECT_FALSE(sim->Lines().vppOn);
  }
}

// A stop honoured at a wait inside a chip sequence, as the platform does on a signal: a pulse
// that has had its time ends as the sequences end it (the program line high while the
// programming voltage is still on, so it counts), then the lines come back to parked.
TEST_F(AdapterOnSimulator, EmergencyStopInsideASequenceTakesTheVoltagesOff) {
  struct Case { const char* name; void (*run)(); uint16_t waitMs; int nth; size_t pulses; bool protect; };
  const Case cases[] = {
      // Every byte takes two pulses: the fifth 1 ms wait is the first pulse of byte 2, the fifth
      // clock wait follows byte 4.
      {"during a program pulse", [] { ProgramRange(0, 2047, 0); }, 1, 5, 5, false},
      {"between bytes", [] { ProgramRange(0, 2047, 0); }, 2, 5, 10, false},
      {"during the option pulse", [] { ProgramProtect(programAdapter); }, 200, 1, 0, true},
  };
  static Case stop;
  static int seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    FillPattern();
    stop = c;
    seen = 0;
    backend->onWait = [](uint16_t ms) {
      if (ms == stop.waitMs && ++seen == stop.nth) {
        AdapterEmergencyStop(programAdapter);
        throw ProgramEnded{130};
      }
    };
    EXPECT_THROW(c.run(), ProgramEnded);
    // Parked as after any sequence: nothing but 5 V lines and high levels on the socket.
    const SocketLines& lines = sim->Lines();
    EXPECT_FALSE(lines.vppOn);
    EXPECT_FALSE(lines.powered);
    EXPECT_EQ(lines.supplyLevel, 5);
    EXPECT_EQ(lines.modeLine, 5);
    EXPECT_EQ(lines.optionLine, 5);
    EXPECT_TRUE(lines.programLineHigh);
    EXPECT_FALSE(lines.dataDriveOn);
    EXPECT_EQ(sim->Latches()[5], 0xFF);
    EXPECT_EQ(sim->ProgramPulses().size(), c.pulses);
    EXPECT_EQ(sim->Chip().protect, c.protect);
    EXPECT_TRUE(sim->Faults().empty());
  }
}

// Trace lines of the run turned back into port events for the protocol decoder.
std::vector<Event> PortEvents(const std::vector<std::string>& trace) {
  std::vector<Event> events;
  for (const std::string& line : trace) {
    unsigned port = 0, value = 0;
    if (std::sscanf(line.c_str(), "out %x %x", &port, &value) == 2) {
      events.push_back({'o', static_cast<uint16_t>(port), static_cast<uint16_t>(value)});
    } else if (std::sscanf(line.c_str(), "in %x %x", &port, &value) == 2) {
      events.push_back({'i', static_cast<uint16_t>(port), static_cast<uint16_t>(value)});
    } else if (std::sscanf(line.c_str(), "wait %u", &value) == 1) {
      events.push_back({'w', 0, static_cast<uint16_t>(value)});
    }
  }
  return events;
}

TEST(AdapterProgramRun, StartUpIdentificationAndQuitWriteTheProtocolsSequence) {
  const HeadlessRun run = RunHeadless("<Left><Enter>");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountLines(run.trace, "fault"), 0);
  std::vector<std::string> id = {L(4, 0x3F), L(1, 0xFF), L(3, 0x8C), L(1, 0xFE),
                                 L(4, 0x3F), L(4, 0x3F)};
  for (unsigned latch2 : {0x04, 0x24, 0x44, 0x64, 0x84, 0xA4, 0xC4, 0xE4}) {
    id.insert(id.end(), {L(2, latch2), L(3, 0x8C), "read"});
  }
  id.insert(id.end(), {L(3, 0xEC), L(4, 0x7F)});
  std::vector<std::string> again = id;
  again[0] = L(4, 0x7F);
  again[1] = L(1, 0xFE);
  const std::vector<std::string> expected =
      Join({{L(1, 0xFF), L(2, 0x04), L(3, 0xAC), L(4, 0xFF), L(5, 0xFF), L(4, 0xBF), L(4, 0xBF),
             L(4, 0x3F), L(1, 0xFD), L(1, 0xFD), L(3, 0xAC), L(4, 0x3F), L(2, 0x04), L(1, 0xFD),
             L(3, 0xAC), L(1, 0xFF)},
            id, again, {L(1, 0x7E), L(4, 0x7F), L(4, 0x7F)}});
  EXPECT_EQ(Lines(Decode(PortEvents(run.trace))), Lines(expected));
}

}  // namespace
}  // namespace adapter_test

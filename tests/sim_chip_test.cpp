// The simulated chip under program and option pulses, and the electrical rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/pc/trace.h"
#include "tests/sim_bus.h"

namespace {

// Programs `value` at `address` with `pulses` pulses of `width` microseconds each.
void ProgramAt(SimBus& bus, int address, uint8_t value, int pulses, int64_t width = 1000) {
  // The counter can only be cleared or stepped, so an address is reached by clearing it and
  // clocking that many times; both work through latch 2 and leave the programming levels as they
  // are.
  bus.ClearAddress();
  bus.Clock(address);
  for (int i = 0; i < pulses; ++i) {
    bus.Write(5, value);
    bus.Pulse(width);
    // Latch 5 goes back to FFh after each pulse. A pulse ANDs the latch into the cell, so FFh is
    // the value that changes no bits.
    bus.Write(5, 0xFF);
  }
}

TEST(SimProgramPulse, CellTakesTheValueFromThePulseThatReachesItsNeed) {
  struct Case {
    int need;     // 1 by default, else a weak byte
    int pulses;
    uint8_t cell; // afterwards
  };
  // With a need of 3, two pulses leave the cell at FFh and the third stores 3Ch. A need of 0 marks
  // a cell that never takes the value, even after 25 pulses.
  const Case cases[] = {
      {1, 1, 0x3C}, {3, 2, 0xFF}, {3, 3, 0x3C}, {3, 25, 0x3C}, {0, 25, 0xFF},
  };
  for (const Case& c : cases) {
    SimOptions options;
    if (c.need != 1) options.weak.push_back({0x123, c.need});
    SimBus bus(options);
    bus.ProgramMode();
    ProgramAt(bus, 0x123, 0x3C, c.pulses);
    const SimulatedChip& chip = bus.sim->Chip();
    EXPECT_EQ(chip.memory[0x123], c.cell) << "need " << c.need << ", pulses " << c.pulses;
    // Pulses are counted whether or not the cell has taken the value, so the need 0 case still
    // ends with a count of 25.
    EXPECT_EQ(chip.pulseCount[0x123], c.pulses);
    EXPECT_EQ(chip.memory[0x122], 0xFF);
    EXPECT_EQ(bus.sim->ProgramPulses().size(), size_t(c.pulses));
    EXPECT_TRUE(bus.sim->Faults().empty());
  }
}

// A drifting cell holds its new value while the counter stays on it, and reads FFh once the
// counter is clocked or cleared off it; one that had no pulse, or a neighbour, keeps its value.
TEST(SimProgramPulse, ADriftingCellIsBlankOnceTheCounterLeavesIt) {
  for (const bool clear : {false, true}) {
    SimOptions options;
    options.drift = {0x123, 0x124};
    SimBus bus(options);
    bus.ProgramMode();
    // This cell is on the drift list but gets its value directly, not from a pulse, so a later
    // loss would show that drift had struck a cell that was never programmed.
    bus.sim->Chip().memory[0x124] = 0x55;
    ProgramAt(bus, 0x122, 0x11, 1);
    ProgramAt(bus, 0x123, 0x3C, 1);
    const SimulatedChip& chip = bus.sim->Chip();
    EXPECT_EQ(chip.memory[0x123], 0x3C);
    if (clear) bus.ClearAddress(); else bus.Clock(1);
    EXPECT_EQ(chip.memory[0x123], 0xFF) << (clear ? "cleared" : "clocked");
    EXPECT_EQ(chip.memory[0x122], 0x11);
    bus.ClearAddress();
    // One clock beyond 0124, so that the counter has not just reached that cell but also left it.
    bus.Clock(0x125);  // over 0124 without a pulse
    EXPECT_EQ(chip.memory[0x124], 0x55);
  }
}

TEST(SimProgramPulse, EachPulseAndsLatch5IntoTheCell) {
  SimBus bus;
  bus.ProgramMode();
  ProgramAt(bus, 7, 0xF0, 1);
  ProgramAt(bus, 7, 0x3C, 1);
  // F0h AND 3Ch is 30h: the second pulse can clear more bits but cannot bring back those the first
  // one cleared.
  EXPECT_EQ(bus.sim->Chip().memory[7], 0x30);
  ASSERT_EQ(bus.sim->ProgramPulses().size(), 2u);
  EXPECT_EQ(bus.sim->ProgramPulses()[1].address, 7);
  EXPECT_EQ(bus.sim->ProgramPulses()[1].width, Microseconds{1000});
}

TEST(SimProgramPulse, ShorterThan1msDoesNothingAndIsOneFault) {
  SimBus bus;
  bus.ProgramMode();
  ProgramAt(bus, 0x10, 0x00, 1, 999);
  EXPECT_EQ(bus.sim->Chip().memory[0x10], 0xFF);
  // A pulse that is too short is left out of the cell's count, yet it still appears in the list of
  // pulses with its measured width.
  EXPECT_EQ(bus.sim->Chip().pulseCount[0x10], 0);
  ASSERT_EQ(bus.sim->Faults().size(), 1u);
  EXPECT_EQ(bus.sim->Faults()[0], "program pulse shorter than 1 ms (999 us at 0010)");
  ASSERT_EQ(bus.sim->ProgramPulses().size(), 1u);
  EXPECT_EQ(bus.sim->ProgramPulses()[0].width, Microseconds{999});
}

TEST(SimProgramPulse, NothingOutsideProgramConditions) {
  struct Case {
    const char* name;
    int latch, bit;
    bool high;
  };
  const Case cases[] = {
      {"supply off", 1, 1, true},      {"supply level 5", 4, 7, false},
      {"Vpp off", 4, 0, true},         {"Vpp level 25", 4, 5, false},
      {"Vpp level bits 1, 0", 4, 4, false},
      {"data drive off", 4, 3, true},  {"mode 5", 4, 1, true},
      {"option 5", 3, 3, true},        {"output enable low", 2, 2, false},
  };
  for (const Case& c : cases) {
    SimBus bus;
    bus.ProgramMode();
    bus.Set(c.latch, c.bit, c.high);
    // The table changes one bit per case, but this level needs bits 5 and 4 of latch 4 both at 0.
    // Bit 4 alone at 0 is the case after it.
    if (c.latch == 4 && c.bit == 5) bus.Set(4, 4, false);
    ProgramAt(bus, 0, 0x00, 1);
    EXPECT_EQ(bus.sim->Chip().memory[0], 0xFF) << c.name;
    EXPECT_TRUE(bus.sim->ProgramPulses().empty()) << c.name;
  }
  // Conditions broken in the middle of the pulse spoil it.
  SimBus bus;
  bus.ProgramMode();
  bus.Write(5, 0x00);
  // The pulse is made by hand because Vpp has to drop halfway through. Its full width is 500 + 500
  // = 1000 us, enough to program, and Vpp is back on before the end, so a check made only at the
  // pulse's edges would miss the break.
  bus.Set(1, 2, false);
  bus.Elapse(500);
  bus.Set(4, 0, true);  // Vpp off
  bus.Set(4, 0, false);
  bus.Elapse(500);
  bus.Set(1, 2, true);
  EXPECT_EQ(bus.sim->Chip().memory[0], 0xFF);
}

// Option programming state: powered at 6, Vpp on, option line 12, mode line `mode`.
void OptionMode(SimBus& bus, int mode) {
  bus.Rest();
  bus.Set(4, 7, true);
  bus.Set(1, 1, false);
  bus.Set(4, 0, false);
  // Rest leaves this bit at 1, which is mode 5, so only mode 12 needs a write.
  if (mode == 12) bus.Set(4, 1, false);
  // The option line is set by two bits, and both at 0 is an electrical fault. Raising this one
  // before clearing latch 1 bit 5 avoids passing through that state when the line comes from level
  // 0.
  bus.Set(3, 3, true);   // option 5 -> 12: latch 3 first
  bus.Set(1, 5, false);
}

TEST(SimOptionPulse, ProtectAtMode12LowNoiseAtMode5From100ms) {
  struct Case {
    int mode;
    int64_t width;
    bool protect, lowNoise;
  };
  // The limit is inclusive: 100000 us sets the option and 99999 us does not.
  const Case cases[] = {
      {12, 200000, true, false}, {5, 200000, false, true},
      {12, 100000, true, false}, {12, 99999, false, false},
  };
  for (const Case& c : cases) {
    SimBus bus;
    OptionMode(bus, c.mode);
    bus.Pulse(c.width);
    const SimulatedChip& chip = bus.sim->Chip();
    EXPECT_EQ(chip.protect, c.protect) << c.mode << " " << c.width;
    EXPECT_EQ(chip.lowNoise, c.lowNoise) << c.mode << " " << c.width;
    // The 99999 us pulse is recorded too and, unlike a short program pulse, raises no fault.
    EXPECT_EQ(bus.sim->OptionPulses().size(), 1u);
    EXPECT_TRUE(bus.sim->Faults().empty());
    EXPECT_EQ(chip.memory, std::vector<uint8_t>(Z86E08Size, 0xFF));
  }
  // Each case breaks one condition of option programming: no option pulse.
  struct Broken {
    const char* name;
    int latch, bit;
    bool high;
  };
  const Broken broken[] = {
      {"supply off", 1, 1, true},
      {"supply level 5", 4, 7, false},
      {"Vpp off", 4, 0, true},
      {"option line 5", 1, 5, true},
  };
  for (const Broken& b : broken) {
    SimBus bus;
    OptionMode(bus, 12);
    bus.Set(b.latch, b.bit, b.high);
    bus.Pulse(200000);
    EXPECT_FALSE(bus.sim->Chip().protect) << b.name;
    EXPECT_TRUE(bus.sim->OptionPulses().empty()) << b.name;
  }
}

TEST(SimElectricalRules, EachBrokenRuleIsOneFaultWhenItStarts) {
  struct Case {
    const char* fault;
    void (*breakRule)(SimBus&);
    void (*mendRule)(SimBus&);
  };
  const Case cases[] = {
      {"option line: both bits 0",
       [](SimBus& b) { b.Set(3, 3, false); b.Set(1, 5, false); },
       [](SimBus& b) { b.Set(1, 5, true); }},
      {"mode line: both bits 0",
       [](SimBus& b) { b.Set(3, 7, false); b.Set(4, 1, false); },
       [](SimBus& b) { b.Set(4, 1, true); }},
      {"data drive on while the chip drives its outputs",
       [](SimBus& b) { b.ReadMode(); b.Set(4, 3, false); },
       [](SimBus& b) { b.Set(4, 3, true); }},
  };
  for (const Case& c : cases) {
    SimBus bus;
    bus.Rest();
    c.breakRule(bus);
    // Each latch is rewritten with the value it already holds, so the simulator sees new writes
    // while the rule stays broken.
    for (int k = 1; k <= 5; ++k) bus.Write(k, bus.latch[k]);  // still broken: no new fault
    ASSERT_EQ(bus.sim->Faults().size(), 1u) << c.fault;
    EXPECT_EQ(bus.sim->Faults()[0], c.fault);
    c.mendRule(bus);
    EXPECT_EQ(FaultCount(*bus.sim), 1);
    // Mending the rule arms it again, so the same break now counts as a second fault.
    c.breakRule(bus);
    EXPECT_EQ(FaultCount(*bus.sim), 2) << c.fault;
  }
}

TEST(SimElectricalRules, FaultsGoToTheTrace) {
  const std::string path = testing::TempDir() + "sim_fault_trace.txt";
  OpenTrace(path);
  {
    SimBus bus;
    bus.Rest();
    bus.Set(3, 7, false);
    // The fault starts here, when the second of the mode line's two bits goes to 0; the write
    // before it breaks no rule. The trace must then hold this single line, with nothing for the
    // ordinary latch writes.
    bus.Set(4, 1, false);
  }
  // The trace is closed before it is read back, so the comparison sees the finished file.
  CloseTrace();
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "fault mode line: both bits 0\n");
  std::remove(path.c_str());
}

}  // namespace

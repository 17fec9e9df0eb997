// The simulated adapter's port side: latch decode, status pins, identification, counter.
#include <gtest/gtest.h>

#include "adapter/identification.h"
#include "sim/status_pins.h"
#include "tests/sim_bus.h"

namespace {

TEST(SimLatchDecode, RisingEdgeOfBit2StoresDataInAddressedLatch) {
  for (int k = 1; k <= 5; ++k) {
    SimBus bus;
    const LatchBytes before = bus.sim->Latches();
    const uint8_t code = LatchAddressCodes[k];
    bus.port->WriteControl(code);
    bus.port->WriteData(0x5A);
    bus.port->WriteControl(code | 0x04);
    bus.port->WriteData(0x11);  // after the edge: not stored
    bus.port->WriteControl(code);
    LatchBytes expected = before;
    expected[k] = 0x5A;
    EXPECT_EQ(bus.sim->Latches(), expected) << "latch " << k;
  }
}

TEST(SimLatchDecode, OnlyRisingEdgesWithALatchAddressStore) {
  SimBus bus;
  const LatchBytes before = bus.sim->Latches();
  bus.port->WriteData(0x00);
  // Idle, read and the unused code store nothing on a rising edge.
  for (uint8_t code : {0x03, 0x00, 0x08}) {
    bus.port->WriteControl(code);
    bus.port->WriteControl(code | 0x04);
  }
  // Bit 2 held high while the address changes, then falling: no rising edge, no store.
  bus.port->WriteControl(0x0D);
  bus.port->WriteControl(0x0F);
  bus.port->WriteControl(0x0B);
  EXPECT_EQ(bus.sim->Latches(), before);

  // The address is taken from the write that raises bit 2 (here latch 4's).
  bus.port->WriteControl(0x01);
  bus.port->WriteControl(0x06);
  EXPECT_EQ(bus.sim->Latches()[4], 0x00);
  EXPECT_EQ(bus.sim->Latches()[1], before[1]);
}

struct StatusCase {
  const char* name;
  bool readPath;
  uint8_t control;  // bit 2 chooses the half
  uint8_t status;
};

TEST(SimStatus, HalvesOfTheDataLinesWithBit7Inverted) {
  // Latch 5 drives A5h on the data lines (chip unpowered): high half 1010, low half 0101.
  const StatusCase cases[] = {
      {"high half", true, 0x00, 0x28},
      {"low half", true, 0x04, 0xD8},
      {"read path off, high", false, 0x00, 0x78},
      {"read path off, low", false, 0x04, 0x78},
  };
  for (const StatusCase& c : cases) {
    SimBus bus;
    bus.Rest();
    bus.Write(5, 0xA5);
    bus.Set(4, 3, false);  // data drive on
    bus.Set(4, 6, !c.readPath);
    bus.port->WriteControl(c.control);
    EXPECT_EQ(bus.port->ReadStatus(), c.status) << c.name;
  }
}

TEST(SimStatus, UndrivenLinesReadFF) {
  SimBus bus;
  bus.Rest();
  bus.Set(4, 6, false);  // read path on, nothing drives the data lines
  EXPECT_EQ(bus.ReadByte(), 0xFF);
  EXPECT_EQ(UndrivenStatus, 0x78);
}

TEST(SimIdentification, DigitsOnTheLowHalfWhileSelected) {
  EXPECT_EQ(SimulatedAdapterId, ExpectedAdapterId);
  SimBus bus;
  bus.Rest();
  bus.Set(4, 6, false);                               // read path on
  bus.Write(3, bus.latch[3] & ~0x60);                 // both identification-select bits 0
  std::string id;
  for (int n = 0; n < 8; ++n) {
    bus.Write(2, static_cast<uint8_t>((bus.latch[2] & 0x1F) | (n << 5)));
    const uint8_t byte = bus.ReadByte();
    EXPECT_EQ(byte & 0xF0, 0xF0) << "high half: undriven data lines";
    id += "0123456789ABCDEF"[byte & 0x0F];
  }
  EXPECT_EQ(id, SimulatedAdapterId);

  // One select bit 1, or the read path off: no identification.
  bus.Write(2, 0x04);  // index 0, digit 4
  bus.Write(3, bus.latch[3] | 0x20);
  EXPECT_EQ(bus.ReadByte(), 0xFF);
  bus.Write(3, bus.latch[3] & ~0x60);
  bus.Set(4, 6, true);
  EXPECT_EQ(bus.ReadByte(), 0xFF);
}

// An adapter that lets its first identifications pass: the digit lines undriven (Fh) until
// the select has been given up that many times.
TEST(SimIdentification, ALateAdapterAnswersFromItsLaterIdentifications) {
  SimOptions options;
  options.lateIdentifications = 2;
  SimBus bus(options);
  bus.Rest();
  bus.Set(4, 6, false);
  for (const uint8_t digit : {0x0F, 0x0F, 0x04}) {
    bus.Write(3, bus.latch[3] & ~0x60);
    bus.Write(2, static_cast<uint8_t>(bus.latch[2] & 0x1F));  // index 0: digit 4
    EXPECT_EQ(bus.ReadByte() & 0x0F, digit);
    bus.Write(3, bus.latch[3] | 0x60);
  }
}

TEST(SimAddressCounter, ClearAndClockOnRisingEdgesWrappingAtTheChipSize) {
  for (int size : {Z86E04Size, Z86E08Size}) {
    SimBus bus;
    SimulatedChip& chip = bus.sim->Chip();
    chip = MakeChip(std::vector<uint8_t>(size, 0xFF), false, false);
    chip.memory[0] = 0x12;
    chip.memory[1] = 0x34;
    chip.memory[size - 1] = 0x56;
    bus.ReadMode();
    bus.ClearAddress();
    EXPECT_EQ(bus.ReadByte(), 0x12);
    bus.Clock(1);
    EXPECT_EQ(bus.ReadByte(), 0x34);
    bus.Set(2, 0, true);  // rising edge advances, the falling one does not
    EXPECT_EQ(chip.address, 2);
    bus.Set(2, 0, false);
    EXPECT_EQ(chip.address, 2);
    bus.Clock(size - 3);
    EXPECT_EQ(bus.ReadByte(), 0x56);
    bus.Clock(1);
    EXPECT_EQ(chip.address, 0) << size;
    EXPECT_EQ(bus.ReadByte(), 0x12);
    bus.Clock(5);
    bus.Set(2, 1, true);  // the clear acts on its rising edge
    EXPECT_EQ(chip.address, 0);
  }
}

TEST(SimChipOutputs, DrivenOnlyWhilePoweredEnabledInReadLevels) {
  struct Case {
    const char* name;
    int latch, bit;
    bool high;
  };
  // Each case breaks one condition of the read state.
  const Case cases[] = {
      {"supply off", 1, 1, true},
      {"output enable high", 2, 2, true},
      {"mode 5", 4, 1, true},
      {"option 5", 3, 3, true},
  };
  for (const Case& c : cases) {
    SimBus bus;
    bus.sim->Chip().memory[0] = 0x00;
    bus.ReadMode();
    bus.ClearAddress();
    EXPECT_EQ(bus.ReadByte(), 0x00);
    bus.Set(c.latch, c.bit, c.high);
    EXPECT_EQ(bus.ReadByte(), 0xFF) << c.name;
  }
}

}  // namespace

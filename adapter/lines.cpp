// Control lines at the device socket: each operation changes shadow bits of LatchImage and
// writes the whole shadow byte of that latch.
#include "adapter/lines.h"

#include "adapter/adapter.h"
#include "adapter/latches.h"
#include "adapter/pulse_telemetry.h"
#include "platform/pc/timing.h"

namespace {

// Latch bits (Lk.b) by what they drive.
constexpr uint8_t L1Power = 0x02;        // device supply switch, 0 = on
constexpr uint8_t L1Program = 0x04;      // program line
constexpr uint8_t L1Option = 0x20;       // option line, with L3Option
constexpr uint8_t L2Clock = 0x01;        // address clock, pulsed high
constexpr uint8_t L2Clear = 0x02;        // address-counter clear, pulsed high
constexpr uint8_t L2OutputEnable = 0x04; // output enable, 0 = the device drives its outputs
constexpr uint8_t L3Option = 0x08;       // option line, with L1Option
constexpr uint8_t L3Mode = 0x80;         // mode line, with L4Mode
constexpr uint8_t L4Vpp = 0x01;          // programming-voltage switch, 0 = on
constexpr uint8_t L4Mode = 0x02;         // mode line, with L3Mode
constexpr uint8_t L4DataDrive = 0x08;    // 0 = latch 5 drives the device's data lines
constexpr uint8_t L4VppLevel = 0x30;     // programming-voltage level, bits 5 and 4
constexpr uint8_t L4VppLevelHigh = 0x20; // bit 5 alone
constexpr uint8_t L4ReadPath = 0x40;     // 0 = data readable on the status lines
constexpr uint8_t L4VccLevel = 0x80;     // device supply level: 0 = 5, 1 = 6

constexpr int ClockWaitMs = 2;  // after each address clock

uint8_t& Shadow(Adapter& adapter, int latch) { return adapter.state.LatchImage[latch]; }

void SetBits(Adapter& adapter, int latch, uint8_t bits) {
  Shadow(adapter, latch) = static_cast<uint8_t>(Shadow(adapter, latch) | bits);
}
void ClearBits(Adapter& adapter, int latch, uint8_t bits) {
  Shadow(adapter, latch) = static_cast<uint8_t>(Shadow(adapter, latch) & ~bits);
}
void AssignBits(Adapter& adapter, int latch, uint8_t bits, bool set) {
  set ? SetBits(adapter, latch, bits) : ClearBits(adapter, latch, bits);
}
void Write(Adapter& adapter, int latch) {
  WriteLatch(adapter, static_cast<uint8_t>(latch), Shadow(adapter, latch));
}

}  // namespace

void SetSocketPower(Adapter& adapter, bool on) {
  AssignBits(adapter, 1, L1Power, !on);
  Write(adapter, 1);
}

void SetVccLevel(Adapter& adapter, int level) {
  AssignBits(adapter, 4, L4VccLevel, level != 5);
  Write(adapter, 4);
}

void SetVppLevel(Adapter& adapter, int level) {
  SetBits(adapter, 4, L4VppLevel);
  if (level == 21) ClearBits(adapter, 4, L4VppLevelHigh);
  if (level == 25) ClearBits(adapter, 4, L4VppLevel);
  Write(adapter, 4);
}

void SetVpp(Adapter& adapter, bool on) {
  AssignBits(adapter, 4, L4Vpp, !on);
  Write(adapter, 4);
}

// A low phase of the program line is a pulse: it is measured from the write that stores it
// low to the one that stores it high again. With the option line at 12 it is an option pulse.
void SetProgramLine(Adapter& adapter, int level) {
  const bool wasLow = !(Shadow(adapter, 1) & L1Program);
  AssignBits(adapter, 1, L1Program, level != 0);
  Write(adapter, 1);
  const bool low = level == 0;
  if (low && !wasLow)
    PulseBegins(adapter, adapter.state.LatchStoredAt, !(Shadow(adapter, 1) & L1Option));
  if (!low && wasLow) PulseEnds(adapter, adapter.state.LatchStoredAt);
}

void SetOutputEnable(Adapter& adapter, int level) {
  AssignBits(adapter, 2, L2OutputEnable, level != 0);
  Write(adapter, 2);
}

// The option line passes through its level-5 pattern (1, 1) between 0 and 12, so both
// bits are never 0 at once: towards 12 latch 3 goes first, otherwise latch 1.
void SetOptionLine(Adapter& adapter, int level) {
  switch (level) {
    case 0:
      SetBits(adapter, 1, L1Option);
      Write(adapter, 1);
      ClearBits(adapter, 3, L3Option);
      Write(adapter, 3);
      break;
    case 5:
      SetBits(adapter, 1, L1Option);
      Write(adapter, 1);
      SetBits(adapter, 3, L3Option);
      Write(adapter, 3);
      break;
    case 12:
      SetBits(adapter, 3, L3Option);
      Write(adapter, 3);
      ClearBits(adapter, 1, L1Option);
      Write(adapter, 1);
      break;
    default:
      break;
  }
}

// The mode line always writes latch 3 before latch 4.
void SetModeLine(Adapter& adapter, int level) {
  if (level != 0 && level != 5 && level != 12) return;
  AssignBits(adapter, 3, L3Mode, level != 0);
  Write(adapter, 3);
  AssignBits(adapter, 4, L4Mode, level != 12);
  Write(adapter, 4);
}

void DataDriveOn(Adapter& adapter) {
  ClearBits(adapter, 4, L4DataDrive);
  Write(adapter, 4);
}

void DataDriveOff(Adapter& adapter) {
  SetBits(adapter, 4, L4DataDrive);
  Write(adapter, 4);
}

void ReadPathOn(Adapter& adapter) {
  ClearBits(adapter, 4, L4ReadPath);
  Write(adapter, 4);
}

void ReadPathOff(Adapter& adapter) {
  SetBits(adapter, 4, L4ReadPath);
  Write(adapter, 4);
}

void ClearAddress(Adapter& adapter) {
  SetBits(adapter, 2, L2Clear);
  Write(adapter, 2);
  ClearBits(adapter, 2, L2Clear);
  Write(adapter, 2);
}

void ClockAddress(Adapter& adapter, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    SetBits(adapter, 2, L2Clock);
    Write(adapter, 2);
    ClearBits(adapter, 2, L2Clock);
    Write(adapter, 2);
    Delay(ClockWaitMs);
  }
}

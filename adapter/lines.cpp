// Control lines at the device socket: each operation changes shadow bits of LatchImage and
// writes the whole shadow byte of that latch.
#include "adapter/lines.h"

#include "adapter/latches.h"
#include "adapter/pulse_telemetry.h"
#include "platform/timing.h"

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

uint8_t& Shadow(int latch) { return adapter.LatchImage[latch]; }

void SetBits(int latch, uint8_t bits) { Shadow(latch) = static_cast<uint8_t>(Shadow(latch) | bits); }
void ClearBits(int latch, uint8_t bits) { Shadow(latch) = static_cast<uint8_t>(Shadow(latch) & ~bits); }
void AssignBits(int latch, uint8_t bits, bool set) { set ? SetBits(latch, bits) : ClearBits(latch, bits); }
void Write(int latch) { WriteLatch(static_cast<uint8_t>(latch), Shadow(latch)); }

}  // namespace

void SetSocketPower(bool on) {
  AssignBits(1, L1Power, !on);
  Write(1);
}

void SetVccLevel(int level) {
  AssignBits(4, L4VccLevel, level != 5);
  Write(4);
}

void SetVppLevel(int level) {
  SetBits(4, L4VppLevel);
  if (level == 21) ClearBits(4, L4VppLevelHigh);
  if (level == 25) ClearBits(4, L4VppLevel);
  Write(4);
}

void SetVpp(bool on) {
  AssignBits(4, L4Vpp, !on);
  Write(4);
}

// A low phase of the program line is a pulse: it is measured from the write that stores it
// low to the one that stores it high again. With the option line at 12 it is an option pulse.
void SetProgramLine(int level) {
  const bool wasLow = !(Shadow(1) & L1Program);
  AssignBits(1, L1Program, level != 0);
  Write(1);
  const bool low = level == 0;
  if (low && !wasLow) PulseBegins(adapter.LatchStoredAt, !(Shadow(1) & L1Option));
  if (!low && wasLow) PulseEnds(adapter.LatchStoredAt);
}

void SetOutputEnable(int level) {
  AssignBits(2, L2OutputEnable, level != 0);
  Write(2);
}

// The option line passes through its level-5 pattern (1, 1) between 0 and 12, so both
// bits are never 0 at once: towards 12 latch 3 goes first, otherwise latch 1.
void SetOptionLine(int level) {
  switch (level) {
    case 0:
      SetBits(1, L1Option);
      Write(1);
      ClearBits(3, L3Option);
      Write(3);
      break;
    case 5:
      SetBits(1, L1Option);
      Write(1);
      SetBits(3, L3Option);
      Write(3);
      break;
    case 12:
      SetBits(3, L3Option);
      Write(3);
      ClearBits(1, L1Option);
      Write(1);
      break;
    default:
      break;
  }
}

// The mode line always writes latch 3 before latch 4.
void SetModeLine(int level) {
  if (level != 0 && level != 5 && level != 12) return;
  AssignBits(3, L3Mode, level != 0);
  Write(3);
  AssignBits(4, L4Mode, level != 12);
  Write(4);
}

void DataDriveOn() {
  ClearBits(4, L4DataDrive);
  Write(4);
}

void DataDriveOff() {
  SetBits(4, L4DataDrive);
  Write(4);
}

void ReadPathOn() {
  ClearBits(4, L4ReadPath);
  Write(4);
}

void ReadPathOff() {
  SetBits(4, L4ReadPath);
  Write(4);
}

void ClearAddress() {
  SetBits(2, L2Clear);
  Write(2);
  ClearBits(2, L2Clear);
  Write(2);
}

void ClockAddress(int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    SetBits(2, L2Clock);
    Write(2);
    ClearBits(2, L2Clock);
    Write(2);
    Delay(ClockWaitMs);
  }
}

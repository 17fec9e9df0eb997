// The line states the chip sequences start from and return to, and the start-up and exit
// states of the adapter.
#include "adapter/latches.h"
#include "adapter/lines.h"

namespace {
constexpr uint8_t L1Shutdown = 0x80;  // cleared on leaving the program, 1 at all other times
}  // namespace

void EnterReadMode(int16_t start) {
  SetVccLevel(5);
  SetSocketPower(true);
  DataDriveOff();
  ReadPathOn();
  SetProgramLine(1);
  SetOutputEnable(1);
  SetVpp(false);
  SetModeLine(12);
  SetOptionLine(0);
  ClearAddress();
  if (start > 0) ClockAddress(start);
}

void ParkLines() {
  SetVpp(false);
  SetProgramLine(1);
  SetOptionLine(5);
  SetModeLine(5);
  SetSocketPower(false);
}

void AdapterStartup() {
  adapter.LatchImage = AdapterState{}.LatchImage;  // the start-up values
  for (uint8_t latch = 1; latch <= 5; ++latch) WriteLatch(latch, adapter.LatchImage[latch]);
  ReadPathOn();
  SetVppLevel(12);
  SetVccLevel(5);
  SetSocketPower(true);
  SetProgramLine(1);
  SetModeLine(5);
  SetOutputEnable(1);
  SetOptionLine(5);
  SetSocketPower(false);
}

void AdapterShutdown() {
  adapter.LatchImage[1] = static_cast<uint8_t>(adapter.LatchImage[1] & ~L1Shutdown);
  WriteLatch(1, adapter.LatchImage[1]);
  ReadPathOff();
  DataDriveOff();
}

// The line states the chip sequences start from and return to, and the start-up and exit
// states of the adapter.
#include "adapter/adapter.h"
#include "adapter/latches.h"
#include "adapter/lines.h"

namespace {
constexpr uint8_t L1Shutdown = 0x80;  // cleared on leaving the program, 1 at all other times
}  // namespace

void EnterReadMode(Adapter& adapter, int16_t start) {
  SetVccLevel(adapter, 5);
  SetSocketPower(adapter, true);
  DataDriveOff(adapter);
  ReadPathOn(adapter);
  SetProgramLine(adapter, 1);
  SetOutputEnable(adapter, 1);
  SetVpp(adapter, false);
  SetModeLine(adapter, 12);
  SetOptionLine(adapter, 0);
  ClearAddress(adapter);
  if (start > 0) ClockAddress(adapter, start);
}

void ParkLines(Adapter& adapter) {
  SetVpp(adapter, false);
  SetProgramLine(adapter, 1);
  SetOptionLine(adapter, 5);
  SetModeLine(adapter, 5);
  SetSocketPower(adapter, false);
}

void AdapterStartup(Adapter& adapter) {
  adapter.state.LatchImage = AdapterState{}.LatchImage;  // the start-up values
  for (uint8_t latch = 1; latch <= 5; ++latch)
    WriteLatch(adapter, latch, adapter.state.LatchImage[latch]);
  ReadPathOn(adapter);
  SetVppLevel(adapter, 12);
  SetVccLevel(adapter, 5);
  SetSocketPower(adapter, true);
  SetProgramLine(adapter, 1);
  SetModeLine(adapter, 5);
  SetOutputEnable(adapter, 1);
  SetOptionLine(adapter, 5);
  SetSocketPower(adapter, false);
}

void AdapterShutdown(Adapter& adapter) {
  adapter.state.LatchImage[1] = static_cast<uint8_t>(adapter.state.LatchImage[1] & ~L1Shutdown);
  WriteLatch(adapter, 1, adapter.state.LatchImage[1]);
  ReadPathOff(adapter);
  DataDriveOff(adapter);
}

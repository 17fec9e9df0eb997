// Taking the voltages off the socket when the program has to end in the middle of anything.
#include "adapter/emergency_stop.h"

#include "adapter/latches.h"
#include "adapter/lines.h"

namespace {
// Set while the stop runs: a failure inside it (a port that stopped answering) must not
// start it again. Cleared however the stop is left, so a later run can stop again.
bool stopping = false;
struct StopGuard {
  StopGuard() { stopping = true; }
  ~StopGuard() { stopping = false; }
};

// The steps of both stops.
void StopSteps() {
  // A pulse in progress ends as ProgramByte ends it: the program line goes high while the
  // programming voltage is still on, latch 5 goes back to FFh and the data drive off.
  SetProgramLine(1);
  WriteLatch(5, 0xFF);
  DataDriveOff();
  // Then the closing order of the programming sequences: no 12 V line and no driven data
  // line is left on the socket once its supply is off.
  SetVpp(false);
  SetModeLine(5);
  SetOptionLine(5);
  SetSocketPower(false);
  SetVccLevel(5);
}

}  // namespace

void AdapterEmergencyStop() {
  if (stopping) return;
  const StopGuard guard;
  StopSteps();
}

// Whatever the program was doing, a crash stop starts the steps over: each latch write is
// whole bytes from the shadows, so one cut short by the crash is simply written again.
void AdapterCrashStop() { StopSteps(); }

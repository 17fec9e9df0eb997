// Taking the voltages off the socket when the program has to end in the middle of anything.
#include "adapter/emergency_stop.h"

#include "adapter/adapter.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "platform/pc/program_end.h"

namespace {

// The adapter the platform's stops park. The platform calls them with no argument, from the
// fatal-error path and from a signal handler, so the armed adapter is named here, once.
Adapter* armedAdapter = nullptr;

// Set while the stop runs: a failure inside it (a port that stopped answering) must not
// start it again. Cleared however the stop is left, so a later run can stop again.
struct StopGuard {
  explicit StopGuard(Adapter& adapter) : adapter(adapter) { adapter.stopping = true; }
  ~StopGuard() { adapter.stopping = false; }
  Adapter& adapter;
};

// The steps of both stops.
void StopSteps(Adapter& adapter) {
  // A pulse in progress ends as ProgramByte ends it: the program line goes high while the
  // programming voltage is still on, latch 5 goes back to FFh and the data drive off.
  SetProgramLine(adapter, 1);
  WriteLatch(adapter, 5, 0xFF);
  DataDriveOff(adapter);
  // Then the closing order of the programming sequences: no 12 V line and no driven data
  // line is left on the socket once its supply is off.
  SetVpp(adapter, false);
  SetModeLine(adapter, 5);
  SetOptionLine(adapter, 5);
  SetSocketPower(adapter, false);
  SetVccLevel(adapter, 5);
}

void ArmedEmergencyStop() {
  if (armedAdapter != nullptr) AdapterEmergencyStop(*armedAdapter);
}
void ArmedCrashStop() {
  if (armedAdapter != nullptr) AdapterCrashStop(*armedAdapter);
}

}  // namespace

void AdapterEmergencyStop(Adapter& adapter) {
  if (adapter.stopping) return;
  const StopGuard guard(adapter);
  StopSteps(adapter);
}

// Whatever the program was doing, a crash stop starts the steps over: each latch write is
// whole bytes from the shadows, so one cut short by the crash is simply written again.
void AdapterCrashStop(Adapter& adapter) { StopSteps(adapter); }

void ArmAdapterStops(Adapter& adapter) {
  armedAdapter = &adapter;
  SetEmergencyStop(ArmedEmergencyStop);
  SetCrashStop(ArmedCrashStop);
}

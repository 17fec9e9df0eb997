// Taking the voltages off the socket when the program has to end in the middle of anything.
#include "adapter/emergency_stop.h"

#include "adapter/lines.h"

namespace {
// Set while the stop runs: a failure inside it (a port that stopped answering) must not
// start it again. Cleared however the stop is left, so a later run can stop again.
bool stopping = false;
struct StopGuard {
  StopGuard() { stopping = true; }
  ~StopGuard() { stopping = false; }
};
}  // namespace

void AdapterEmergencyStop() {
  if (stopping) return;
  const StopGuard guard;
  // The closing order of the programming sequences: no 12 V line and no driven data line
  // is left on the socket once its supply is off.
  SetVpp(false);
  SetModeLine(5);
  SetProgramLine(1);
  DataDriveOff();
  SetOptionLine(5);
  SetSocketPower(false);
  SetVccLevel(5);
}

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
  SetVpp(false);
  SetSocketPower(false);
  SetVccLevel(5);
}

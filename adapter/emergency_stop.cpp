// Taking the voltages off the socket when the program has to end in the middle of anything.
#include "adapter/emergency_stop.h"

#include "adapter/lines.h"

void AdapterEmergencyStop() {
  // A failure inside the stop itself (a port that stopped answering) must not start it again.
  static bool stopping = false;
  if (stopping) return;
  stopping = true;
  SetVpp(false);
  SetSocketPower(false);
  SetVccLevel(5);
  stopping = false;
}

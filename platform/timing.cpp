#include "platform/timing.h"

#include <string>

#include "platform/backend.h"
#include "platform/program_end.h"
#include "platform/trace.h"

void Delay(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  if (TraceEnabled()) TraceLine("wait " + std::to_string(milliseconds));
  CurrentBackend().Wait(milliseconds);
  if (StopRequested()) HonourStopRequest();
}

Microseconds Now() { return CurrentBackend().Now(); }

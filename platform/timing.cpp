/*
 * Waits and clock reads go to the current backend; a non-zero wait is traced and recorded before
 * it is carried out.
 */
#include "platform/timing.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/pin_recording.h"
#include "platform/program_end.h"
#include "platform/trace.h"

namespace {
bool pulseRunning = false;
}  // namespace

void Delay(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  if (TraceEnabled()) {
    char line[16];
    std::snprintf(line, sizeof line, "wait %u", unsigned{milliseconds});
    TraceLine(line);
  }
  RecordWait(milliseconds);
  CurrentBackend().Wait(milliseconds);
  // Checked after the wait, so a stop requested during it takes effect here.
  if (StopRequested()) HonourStopRequest();
}

Microseconds Now() { return CurrentBackend().Now(); }

void SetPulseRunning(bool running) { pulseRunning = running; }
bool PulseRunning() { return pulseRunning; }

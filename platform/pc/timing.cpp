#include "platform/pc/timing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/backend.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/pin_recording.h"
#include "platform/pc/program_end.h"
#include "platform/pc/trace.h"

void Delay(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  if (TraceEnabled()) {
    char line[16];
    std::snprintf(line, sizeof line, "wait %u", unsigned{milliseconds});
    TraceLine(line);
  }
  RecordWait(milliseconds);
  CurrentBackend().Wait(milliseconds);
  if (StopRequested()) HonourStopRequest();
}

Microseconds Now() { return CurrentBackend().Now(); }

void SetPulseRunning(bool running) { CurrentPc().machine.pulseRunning = running; }
bool PulseRunning() { return CurrentPc().machine.pulseRunning; }

int64_t LongPulseBoundFromEnvironment(int64_t standard) {
  constexpr long long Most = 3'600'000'000;
  const char* text = std::getenv("Z8PROG_LONG_PULSE_US");
  if (text == nullptr || *text < '0' || *text > '9' || std::strlen(text) > 10) return standard;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (*end != '\0' || value < 1 || value > Most) return standard;
  return value;
}

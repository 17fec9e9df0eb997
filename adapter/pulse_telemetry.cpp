#include "adapter/pulse_telemetry.h"

#include <algorithm>
#include <cstdio>

#include "adapter/activity.h"

namespace {

int64_t longPulseBound = LongPulseMicroseconds;

void Count(PulseTelemetry& figures, int64_t width, bool option) {
  ++figures.pulses;
  if (option) {
    ++figures.optionPulses;
    figures.longestOptionMicroseconds = std::max(figures.longestOptionMicroseconds, width);
    return;
  }
  if (width > longPulseBound && figures.longPulses++ == 0) {
    figures.firstLongAddress = AddressCutShort();
    figures.firstLongMicroseconds = width;
  }
  figures.longestMicroseconds = std::max(figures.longestMicroseconds, width);
}

}  // namespace

void SetLongPulseBound(int64_t microseconds) { longPulseBound = microseconds; }
int64_t LongPulseBound() { return longPulseBound; }

void ResetPulseTelemetry() { pulseTelemetry = PulseTelemetry{}; }

void PulseBegins(Microseconds storedAt, bool option) {
  pulseInProgress = {true, option, storedAt};
  SetPulseRunning(true);
}

void PulseEnds(Microseconds storedAt) {
  if (!pulseInProgress.running) return;
  SetPulseRunning(false);
  const int64_t width = (storedAt - pulseInProgress.start).count();
  Count(pulseTelemetry, width, pulseInProgress.option);
  Count(runPulseTelemetry, width, pulseInProgress.option);
  pulseInProgress = PulseInProgress{};
}

std::string MillisecondsText(int64_t microseconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(microseconds) / 1000.0);
  return text;
}

std::string PulseTelemetryText(const PulseTelemetry& figures) {
  char text[128];
  std::snprintf(text, sizeof text, "%d pulse%s, %d of them longer than %g ms, the longest ",
                figures.pulses, figures.pulses == 1 ? "" : "s", figures.longPulses,
                static_cast<double>(longPulseBound) / 1000.0);
  return text + MillisecondsText(figures.longestMicroseconds);
}

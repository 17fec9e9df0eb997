#include "adapter/pulse_telemetry.h"

#include <algorithm>
#include <cstdio>

#include "adapter/adapter.h"

namespace {

void Count(const Adapter& adapter, PulseTelemetry& figures, int64_t width, bool option) {
  ++figures.pulses;
  if (option) {
    ++figures.optionPulses;
    figures.longestOptionMicroseconds = std::max(figures.longestOptionMicroseconds, width);
    return;
  }
  if (width > adapter.longPulseBound && figures.longPulses++ == 0) {
    figures.firstLongAddress = AddressCutShort(adapter.activity);
    figures.firstLongMicroseconds = width;
  }
  figures.longestMicroseconds = std::max(figures.longestMicroseconds, width);
}

}  // namespace

void ResetPulseTelemetry(Adapter& adapter) { adapter.pulseTelemetry = PulseTelemetry{}; }

void PulseBegins(Adapter& adapter, Microseconds storedAt, bool option) {
  adapter.pulseInProgress = {true, option, storedAt};
  SetPulseRunning(true);
}

void PulseEnds(Adapter& adapter, Microseconds storedAt) {
  PulseInProgress& pulse = adapter.pulseInProgress;
  if (!pulse.running) return;
  SetPulseRunning(false);
  const int64_t width = (storedAt - pulse.start).count();
  Count(adapter, adapter.pulseTelemetry, width, pulse.option);
  Count(adapter, adapter.runPulseTelemetry, width, pulse.option);
  pulse = PulseInProgress{};
}

std::string MillisecondsText(int64_t microseconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(microseconds) / 1000.0);
  return text;
}

std::string PulseTelemetryText(const PulseTelemetry& figures, int64_t bound) {
  char text[128];
  std::snprintf(text, sizeof text, "%d pulse%s, %d of them longer than %g ms, the longest ",
                figures.pulses, figures.pulses == 1 ? "" : "s", figures.longPulses,
                static_cast<double>(bound) / 1000.0);
  return text + MillisecondsText(figures.longestMicroseconds);
}

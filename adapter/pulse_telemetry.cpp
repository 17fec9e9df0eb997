/*
 * Times each low phase of the program line from the store times SetProgramLine passes in, keeping
 * the open pulse in pulseInProgress until its end, and adds the width to both the resettable
 * figures and those of the run.
 */
#include "adapter/pulse_telemetry.h"

#include <algorithm>
#include <cstdio>

namespace {

void Count(PulseTelemetry& figures, int64_t width, bool option) {
  ++figures.pulses;
  // Option pulses leave here: at 200 ms they would all count as long ones.
  if (option) {
    ++figures.optionPulses;
    figures.longestOptionMicroseconds = std::max(figures.longestOptionMicroseconds, width);
    return;
  }
  if (width > LongPulseMicroseconds) ++figures.longPulses;
  figures.longestMicroseconds = std::max(figures.longestMicroseconds, width);
}

}  // namespace

void ResetPulseTelemetry() { pulseTelemetry = PulseTelemetry{}; }

void PulseBegins(Microseconds storedAt, bool option) {
  pulseInProgress = {true, option, storedAt};
  SetPulseRunning(true);
}

void PulseEnds(Microseconds storedAt) {
  // An end with no pulse open adds nothing to the figures.
  if (!pulseInProgress.running) return;
  SetPulseRunning(false);
  const int64_t width = (storedAt - pulseInProgress.start).count();
  Count(pulseTelemetry, width, pulseInProgress.option);
  Count(runPulseTelemetry, width, pulseInProgress.option);
  pulseInProgress = PulseInProgress{};
}

std::string PulseTelemetryText(const PulseTelemetry& figures) {
  char text[128];
  std::snprintf(text, sizeof text,
                "%d pulse%s, %d of them longer than %.1f ms, the longest %.3f ms", figures.pulses,
                figures.pulses == 1 ? "" : "s", figures.longPulses, LongPulseMicroseconds / 1000.0,
                static_cast<double>(figures.longestMicroseconds) / 1000.0);
  return text;
}

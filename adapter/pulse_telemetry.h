// Pulse-width telemetry: how long the chip's program line was really held low. Every program
// and option pulse is measured on the monotonic clock, from the port write that starts it
// (latch 1 stored with the program line low) to the one that ends it (stored high again),
// on real ports as on the simulator. Widths are in microseconds.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/timing.h"

// A program pulse is asked for 1 ms; one that lasted longer than the bound is long: it is
// counted, and in batch mode it fails its chip, which may be over-stressed.
inline constexpr int64_t LongPulseMicroseconds = 1500;

struct PulseTelemetry {
  int pulses = 0;                   // program and option pulses given
  int longPulses = 0;               // program pulses longer than the bound
  int64_t longestMicroseconds = 0;  // the longest program pulse; 0 while none was given
  int optionPulses = 0;             // of `pulses`, the option pulses (protect, low noise)
  int64_t longestOptionMicroseconds = 0;  // the longest option pulse; 0 while none was given
  int32_t firstLongAddress = -1;    // where the first long pulse was given; -1: none, or unknown
  int64_t firstLongMicroseconds = 0;  // how long it lasted; 0 while none was long
  bool operator==(const PulseTelemetry&) const = default;
};

// A pulse begun and not yet ended; kept by PulseBegins and PulseEnds.
struct PulseInProgress {
  bool running = false;
  bool option = false;
  Microseconds start{0};
  bool operator==(const PulseInProgress&) const = default;
};

struct Adapter;  // adapter/adapter.h: holds the figures and the bound

// The adapter's pulseTelemetry back to no pulses; runPulseTelemetry keeps counting.
void ResetPulseTelemetry(Adapter& adapter);

// The program line's latch was stored low at `storedAt` (a pulse begins; `option`: the
// option line is at 12, so it is an option pulse) or high again (it ends). Kept by the
// control-line operations; the platform is told a pulse runs in between.
void PulseBegins(Adapter& adapter, Microseconds storedAt, bool option);
void PulseEnds(Adapter& adapter, Microseconds storedAt);

// Microseconds as milliseconds in words: "4.948 ms".
std::string MillisecondsText(int64_t microseconds);
// The figures in words, for a report on standard error, against the long-pulse bound in
// microseconds: "4097 pulses, 3 of them longer than 1.5 ms, the longest 4.948 ms".
std::string PulseTelemetryText(const PulseTelemetry& figures, int64_t bound);

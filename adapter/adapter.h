// The adapter context: everything the adapter's procedures keep between calls, handed to
// each of them. The latch shadows with the selected port, and the sequence under way, are
// the owner's: they stay where a guardian forked at start-up still reads them after a kill,
// and the context refers to them. The rest is the context's own: the mismatch of the last
// sequence, the pulse figures and the long-pulse bound.
#pragma once
#include <cstdint>

#include "adapter/activity.h"
#include "adapter/latches.h"
#include "adapter/pulse_telemetry.h"
#include "platform/pc/port_io.h"

struct Adapter {
  Adapter(AdapterState& state, SequenceActivity& activity) : state(state), activity(activity) {}
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  AdapterState& state;          // latch shadows and the selected port's registers
  SequenceActivity& activity;   // the sequence running, and where
  ByteMismatch mismatch;        // of the last blank check, verify or programming
  // Since the start of the last Program or Auto Program (ResetPulseTelemetry).
  PulseTelemetry pulseTelemetry;
  // Over the whole run: reported after it ends when a pulse ran long.
  PulseTelemetry runPulseTelemetry;
  PulseInProgress pulseInProgress;
  // The bound of the run, in microseconds: LongPulseMicroseconds unless the launch sets
  // another for its run (the tests' seam). Kept by Reset.
  int64_t longPulseBound = LongPulseMicroseconds;
  bool stopping = false;  // the emergency stop is running: a failure inside it must not restart it

  // Everything but the long-pulse bound back to its start value, the shadows and the
  // sequence under way included.
  void Reset() {
    state = AdapterState{};
    activity = SequenceActivity{};
    mismatch = ByteMismatch{};
    pulseTelemetry = runPulseTelemetry = PulseTelemetry{};
    pulseInProgress = PulseInProgress{};
    stopping = false;
  }
};

inline void BeginSequence(Adapter& adapter, SequenceKind kind, int start) {
  adapter.activity = {kind, start, start};
  adapter.mismatch = ByteMismatch{};
}
// A sequence that ends normally has reached the port: one that went away meanwhile ends
// the program there, the sequence still named.
inline void EndSequence(Adapter& adapter) {
  ConfirmPortWrites();
  adapter.activity = SequenceActivity{};
}

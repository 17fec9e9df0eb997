// Which chip sequence is running and where, so that a run stopped by a signal can say what
// the chip went through. Set when a sequence starts and as it moves on; cleared when it
// ends normally, so after a stop it still tells where the stop came.
#pragma once
#include <cstdint>

#include "platform/port_io.h"


enum class SequenceKind { None, Read, BlankCheck, Verify, Program, Protect, LowNoise };

struct SequenceActivity {
  SequenceKind kind = SequenceKind::None;
  int start = 0;    // first device address of the range
  int address = 0;  // device address being worked on
  bool operator==(const SequenceActivity&) const = default;
};
// Held in the program's state (app/program_state.h), in the surviving page: the guardian
// names where a killed run stopped.
extern SequenceActivity& activity;

// The byte at which the last blank check, verify or programming failed: the byte wanted
// (FFh for the blank check) and the byte the chip gave back. Cleared when a sequence starts.
struct ByteMismatch {
  bool known = false;
  int address = 0;
  uint8_t wanted = 0, read = 0;
  bool operator==(const ByteMismatch&) const = default;
};
extern ByteMismatch& mismatch;  // held in the program's state as well

inline void BeginSequence(SequenceKind kind, int start) {
  activity = {kind, start, start};
  mismatch = ByteMismatch{};
}
// A sequence that ends normally has reached the port: one that went away meanwhile ends
// the program there, the sequence still named.
inline void EndSequence() {
  ConfirmPortWrites();
  activity = SequenceActivity{};
}

// Where a sequence was cut short: the device address it was at, for the sequences that go by
// address; -1 for the others and when none is running.
inline int32_t AddressCutShort() {
  switch (activity.kind) {
    case SequenceKind::Read: case SequenceKind::BlankCheck: case SequenceKind::Verify:
    case SequenceKind::Program:
      return activity.address;
    default:
      return -1;
  }
}

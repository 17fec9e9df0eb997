// Which chip sequence is running and where, so that a run stopped by a signal can say what
// the chip went through. Set when a sequence starts and as it moves on; cleared when it
// ends normally, so after a stop it still tells where the stop came.
#pragma once
#include <cstdint>

enum class SequenceKind { None, Read, BlankCheck, Verify, Program, Protect, LowNoise };

struct SequenceActivity {
  SequenceKind kind = SequenceKind::None;
  int start = 0;    // first device address of the range
  int address = 0;  // device address being worked on
  bool operator==(const SequenceActivity&) const = default;
};

// The byte at which the last blank check, verify or programming failed: the byte wanted
// (FFh for the blank check) and the byte the chip gave back. Cleared when a sequence starts.
struct ByteMismatch {
  bool known = false;
  int address = 0;
  uint8_t wanted = 0, read = 0;
  bool operator==(const ByteMismatch&) const = default;
};

// Where a sequence was cut short: the device address it was at, for the sequences that go by
// address; -1 for the others and when none is running.
inline int32_t AddressCutShort(const SequenceActivity& activity) {
  switch (activity.kind) {
    case SequenceKind::Read: case SequenceKind::BlankCheck: case SequenceKind::Verify:
    case SequenceKind::Program:
      return activity.address;
    default:
      return -1;
  }
}

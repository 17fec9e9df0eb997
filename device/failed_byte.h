// The byte wanted and the byte read at an operation's failing address, as the sequence saw
// them, for its journal line and its result: every front end records them the same way.
#pragma once

#include "adapter/activity.h"
#include "device/burn_journal.h"

// Sets `wanted` and `read` of a failed `operation` when the sequence's mismatch was at its
// address; leaves them unknown (-1) otherwise.
inline void NoteFailedByte(ChipOperation& operation, const ByteMismatch& mismatch) {
  if (operation.ok || !mismatch.known || mismatch.address != operation.address) return;
  operation.wanted = mismatch.wanted;
  operation.read = mismatch.read;
}

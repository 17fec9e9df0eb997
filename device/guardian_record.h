// What a guardian forked at start-up reads once the program is gone (after SIGKILL, the
// out-of-memory killer): the latch shadows and the selected port, from which it parks the
// adapter; the sequence under way and the operation under way, which it names; the record of
// a finished operation whose journal line was not yet written. Plain bytes only, written with
// ordinary stores while the program runs, in the surviving page
// (platform/system/surviving_memory.h): the guardian does not share the program's heap.
#pragma once
#include <type_traits>

#include "adapter/activity.h"
#include "adapter/latches.h"
#include "device/burn_journal.h"

struct GuardianRecord {
  AdapterState adapter;         // the program's adapter refers to these two
  SequenceActivity activity;
  OperationUnderWay operation;  // the journal's operation under way
  HeldRecord held;              // the journal's record held for the guardian
};
static_assert(std::is_trivially_copyable_v<GuardianRecord>,
              "the guardian reads its record as plain bytes in a shared page");

// One chip operation, as both front ends run it: its steps in order (blank check,
// programming, verification, protect for Auto Program; programming then verification for
// Program), each only after the one before succeeded; the failing step, the address, the
// mismatch there, the wrapped counter of a 1024-byte chip under the 2048-byte type. Each
// front end shows the steps through its own OperationView (the full screen's labels and
// cells, batch mode's bars and messages) and then the result.
#pragma once
#include <cstdint>
#include <string>

#include "adapter/adapter.h"
#include "adapter/sequences.h"
#include "device/burn_journal.h"
#include "device/operation_range.h"

enum class OperationKind { Blank, Read, Verify, Program, Auto, Protect, LowNoise };
enum class OperationStep { BlankCheck, Read, Programming, Verify, Protect, LowNoise };

// What the runner is given: the operation, its range as typed (a read is cut where the
// buffer ends, LastAddressRead), the chip's image.
struct OperationTask {
  OperationKind kind;
  OperationRange range;
  BufferBytes& bytes;
  // Batch mode: a program pulse longer than the adapter's bound fails the programming at the
  // first such pulse's address, whatever the byte read back.
  bool longPulseFails = false;
};

struct OperationResult {
  bool ok = true;
  OperationStep step = OperationStep::BlankCheck;  // the step it ended at
  std::string stepName;      // failed: "blank check", "programming", "device type" (a
                             // wrapped counter), "verify"; empty when ok
  int32_t address = -1;      // failed: the address of the step's result; -1 when ok
  ByteMismatch mismatch;     // the last sequence's, where it saw the bytes
  bool counterWrapped = false;
  int64_t longPulseMicroseconds = 0;  // the long pulse that failed the programming; 0: none
};

// What a front end's chip operations run with.
struct OperationContext {
  Adapter& adapter;
  Journal& journal;
};

// How a front end shows the steps.
class OperationView {
 public:
  // A step begins: the sink its progress cells go to.
  virtual ProgressSink& StepBegins(OperationStep step) = 0;
  // It ended: `result` as far as the operation has come (ok while every step succeeded).
  virtual void StepEnded(OperationStep step, const OperationResult& result) = 0;

 protected:
  ~OperationView() = default;
};

OperationResult RunOperation(Adapter& adapter, const OperationTask& task, OperationView& view);

// The result in the operation's record: ok, or the failing step, address and bytes.
void NoteResult(ChipOperation& operation, const OperationResult& result);

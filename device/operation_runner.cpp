#include "device/operation_runner.h"

#include <algorithm>
#include <span>

#include "device/failed_byte.h"

namespace {

constexpr OperationStep BlankSteps[] = {OperationStep::BlankCheck};
constexpr OperationStep ReadSteps[] = {OperationStep::Read};
constexpr OperationStep VerifySteps[] = {OperationStep::Verify};
constexpr OperationStep ProgramSteps[] = {OperationStep::Programming, OperationStep::Verify};
constexpr OperationStep AutoSteps[] = {OperationStep::BlankCheck, OperationStep::Programming,
                                       OperationStep::Verify, OperationStep::Protect};
constexpr OperationStep ProtectSteps[] = {OperationStep::Protect};
constexpr OperationStep LowNoiseSteps[] = {OperationStep::LowNoise};

std::span<const OperationStep> StepsOf(OperationKind kind) {
  switch (kind) {
    case OperationKind::Blank: return BlankSteps;
    case OperationKind::Read: return ReadSteps;
    case OperationKind::Verify: return VerifySteps;
    case OperationKind::Program: return ProgramSteps;
    case OperationKind::Auto: return AutoSteps;
    case OperationKind::Protect: return ProtectSteps;
    case OperationKind::LowNoise: return LowNoiseSteps;
  }
  return {};
}

const char* StepName(OperationStep step) {
  switch (step) {
    case OperationStep::BlankCheck: return "blank check";
    case OperationStep::Read: return "read";
    case OperationStep::Programming: return "programming";
    case OperationStep::Verify: return "verify";
    case OperationStep::Protect: return "protect";
    case OperationStep::LowNoise: return "lownoise";
  }
  return "";
}

// The sequence of one step, into `result`.
void RunStep(Adapter& adapter, const OperationTask& task, OperationStep step, ProgressSink& sink,
             OperationResult& result) {
  const OperationRange& range = task.range;
  SequenceResult done;
  switch (step) {
    case OperationStep::BlankCheck:
      done = BlankScan(adapter, range.deviceTop, sink);
      break;
    case OperationStep::Read:
      ReadRange(adapter, SequenceRange(range, LastAddressRead(range)), task.bytes, sink);
      break;
    case OperationStep::Programming:
      done = ProgramRange(adapter, SequenceRange(range), task.bytes, sink);
      break;
    case OperationStep::Verify:
      done = VerifyRange(adapter, SequenceRange(range), task.bytes, sink);
      break;
    case OperationStep::Protect:
      ProgramProtect(adapter);
      break;
    case OperationStep::LowNoise:
      ProgramLowNoise(adapter);
      break;
  }
  result.step = step;
  result.mismatch = done.mismatch;
  const PulseTelemetry& pulses = adapter.pulseTelemetry;
  if (step == OperationStep::Programming && done.ok && task.longPulseFails &&
      pulses.longPulses > 0) {
    // Every byte read back as it should: the first long pulse fails the chip.
    done.ok = false;
    done.address = static_cast<int16_t>(std::max(pulses.firstLongAddress, int32_t{range.start}));
    result.longPulseMicroseconds = pulses.firstLongMicroseconds;
  }
  if (done.ok) return;
  result.ok = false;
  result.address = done.address;
  result.counterWrapped = done.counterWrapped;
  result.stepName = done.counterWrapped ? "device type" : StepName(step);
}

}  // namespace

OperationResult RunOperation(Adapter& adapter, const OperationTask& task, OperationView& view) {
  OperationResult result;
  for (const OperationStep step : StepsOf(task.kind)) {
    ProgressSink& sink = view.StepBegins(step);
    RunStep(adapter, task, step, sink, result);
    view.StepEnded(step, result);
    if (!result.ok) break;
  }
  return result;
}

void NoteResult(ChipOperation& operation, const OperationResult& result) {
  operation.ok = result.ok;
  if (result.ok) return;
  operation.step = result.stepName;
  operation.address = result.address;
  operation.longPulseMicroseconds = result.longPulseMicroseconds;
  if (result.longPulseMicroseconds > 0) {
    operation.wanted = operation.read = -1;  // every byte read back as it should
    return;
  }
  NoteFailedByte(operation, result.mismatch);
}

// The chip sequences that write into the one-time-programmable device: the byte pulse, the
// range programmer (with its check for a wrapped address counter at 0400) and the two
// option pulses.
#include <algorithm>

#include "adapter/adapter.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/progress_steps.h"
#include "adapter/sequences.h"
#include "platform/system/real_time.h"
#include "platform/pc/timing.h"

namespace {

constexpr uint16_t ProgramPulseMs = 1;
constexpr int MaxPulses = 25;  // per byte, the first included
constexpr int16_t ProgramCells = 16;
constexpr int16_t ProgramRounding = 0;
constexpr int16_t LastBufferIndex = DataBufferSize - 1;
constexpr uint16_t OptionSettleMs = 1;   // after power-up
constexpr uint16_t OptionPulseMs = 200;
constexpr uint16_t OptionHoldMs = 20;    // before the programming voltage goes off
constexpr int WrapCells = 16;            // cells compared at 0400 for a wrapped counter

// The byte at the address counter in program mode, read as after a pulse: the outputs
// enabled and the programming voltage off for the read, on again after it.
uint8_t ReadInProgramMode(Adapter& adapter) {
  SetOutputEnable(adapter, 0);
  SetVpp(adapter, false);
  const uint8_t b = ReadDataByte(adapter);
  SetOutputEnable(adapter, 1);
  SetVpp(adapter, true);
  return b;
}

// Whether the address counter, clocked in program mode from `start` to 0400, has wrapped to
// 0000 there: a 1024-byte chip under the 2048-byte device type. On such a chip counter value
// 0400 + k shows cell k, which this range has just programmed with `bytes`[index0400 -
// 0400 + k] for k from start to 03FF; a 2048-byte chip shows its own cell. Compared: up to
// 16 cells from the first one programmed with a byte other than FFh (FFh reads the same as a
// blank cell, so it tells nothing). One difference rules the wrap out; equal cells all
// through are taken as the wrap. With nothing but FFh programmed the wrap cannot be seen:
// no read is made and the answer is no. When the answer is no the counter is back at 0400.
bool CounterWrapped(Adapter& adapter, const BufferBytes& bytes, int16_t start, int16_t index0400) {
  const auto programmed = [&bytes, index0400](int k) {
    return bytes[static_cast<size_t>(index0400 - SmallChipSize + k)];
  };
  int k = start;
  while (k < SmallChipSize && programmed(k) == 0xFF) ++k;
  if (k == SmallChipSize) return false;
  const int last = std::min(k + WrapCells, static_cast<int>(SmallChipSize)) - 1;
  ClockAddress(adapter, static_cast<int16_t>(k));
  for (;;) {
    if (ReadInProgramMode(adapter) != programmed(k)) break;
    if (k == last) return true;
    ClockAddress(adapter, 1);
    ++k;
  }
  if (k > 0) {  // moved on from 0400: back to it as the preamble positions the counter
    SetVccLevel(adapter, 5);
    ClearAddress(adapter);
    ClockAddress(adapter, SmallChipSize);
    SetVccLevel(adapter, 6);
  }
  return false;
}

// Gives the byte at the address counter up to 25 pulses; one extra after a first-pulse match.
bool ProgramAddress(Adapter& adapter, uint8_t v) {
  if (ProgramByte(adapter, v)) {
    ProgramByte(adapter, v);
    return true;
  }
  for (int pulses = 1; pulses < MaxPulses; ++pulses) {
    if (ProgramByte(adapter, v)) return true;
  }
  return false;
}

// The option pulse; `mode` 12 programs protect, 5 low noise.
void ProgramOption(Adapter& adapter, int mode) {
  BeginChipSequence();
  BeginSequence(adapter, mode == 12 ? SequenceKind::Protect : SequenceKind::LowNoise, 0);
  SetVppLevel(adapter, 5);
  // The supply comes first: the programming voltage never reaches an unpowered chip.
  SetVccLevel(adapter, 5);
  SetSocketPower(adapter, true);
  SetVpp(adapter, true);
  SetOptionLine(adapter, 5);
  SetOutputEnable(adapter, 1);
  SetModeLine(adapter, 5);
  SetProgramLine(adapter, 1);
  Delay(OptionSettleMs);
  SetVccLevel(adapter, 6);
  SetModeLine(adapter, mode);
  SetOptionLine(adapter, 12);
  SetVppLevel(adapter, 12);
  SetVpp(adapter, true);
  SetProgramLine(adapter, 0);
  Delay(OptionPulseMs);
  SetProgramLine(adapter, 1);
  SetModeLine(adapter, 5);
  Delay(OptionHoldMs);
  SetVpp(adapter, false);
  SetVccLevel(adapter, 5);
  SetSocketPower(adapter, false);
  EndSequence(adapter);
}

}  // namespace

bool ProgramByte(Adapter& adapter, uint8_t value) {
  WriteLatch(adapter, 5, value);
  DataDriveOn(adapter);
  SetProgramLine(adapter, 0);
  Delay(ProgramPulseMs);
  SetProgramLine(adapter, 1);
  WriteLatch(adapter, 5, 0xFF);
  DataDriveOff(adapter);
  const uint8_t b = ReadInProgramMode(adapter);
  // What the byte read back as, should it never hold (ProgramRange then fails there).
  adapter.mismatch = {b != value, adapter.activity.address, value, b};
  return b == value;
}

SequenceResult ProgramRange(Adapter& adapter, const ChipRange& range, const BufferBytes& bytes,
                            ProgressSink& sink) {
  const int16_t start = range.start, end = range.end;
  int16_t index = range.index;
  bool counterWrapped = false;
  BeginChipSequence();
  ProgressSteps progress = MakeProgressSteps(sink, start, end, ProgramRounding, ProgramCells);
  BeginSequence(adapter, SequenceKind::Program, start);

  SetVppLevel(adapter, 12);
  SetSocketPower(adapter, true);
  DataDriveOff(adapter);
  ReadPathOn(adapter);
  SetProgramLine(adapter, 1);
  SetOutputEnable(adapter, 1);
  SetModeLine(adapter, 12);
  SetVpp(adapter, true);
  SetOptionLine(adapter, 0);
  ClearAddress(adapter);
  if (start > 0) ClockAddress(adapter, start);
  SetVccLevel(adapter, 6);

  // A range ending beyond the buffer programs nothing and fails at start.
  int16_t failedAt = start;
  int a = start;
  while (a <= end && end <= LastBufferIndex) {
    adapter.activity.address = a;
    if (a == SmallChipSize && range.deviceTop >= SmallChipSize)
      counterWrapped = CounterWrapped(adapter, bytes, start, index);
    // An index outside the buffer fails at its address without a pulse, and so does 0400
    // on a wrapped counter.
    const bool programmed = !counterWrapped && index >= 0 && index <= LastBufferIndex &&
                            ProgramAddress(adapter, bytes[index]);
    if (programmed) {
      ClockAddress(adapter, 1);
      ++index;
      ++a;
    } else {
      failedAt = static_cast<int16_t>(a);
    }
    ++progress.count;
    ProgressCheck(progress);
    if (!programmed) break;
  }

  SetVpp(adapter, false);
  SetModeLine(adapter, 5);
  SetProgramLine(adapter, 1);
  SetOptionLine(adapter, 5);
  SetSocketPower(adapter, false);
  SetVccLevel(adapter, 5);
  EndSequence(adapter);
  ProgressFiller(progress);
  if (a > end && end <= LastBufferIndex) return {};
  return {false, failedAt, adapter.mismatch, counterWrapped};
}

void ProgramProtect(Adapter& adapter) { ProgramOption(adapter, 12); }
void ProgramLowNoise(Adapter& adapter) { ProgramOption(adapter, 5); }

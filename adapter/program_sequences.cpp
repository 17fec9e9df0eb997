// The chip sequences that write into the one-time-programmable device: the byte pulse, the
// range programmer (with its check for a wrapped address counter at 0400) and the two
// option pulses.
#include <algorithm>

#include "adapter/activity.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/progress_steps.h"
#include "adapter/sequences.h"
#include "platform/real_time.h"
#include "platform/timing.h"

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
uint8_t ReadInProgramMode() {
  SetOutputEnable(0);
  SetVpp(false);
  const uint8_t b = ReadDataByte();
  SetOutputEnable(1);
  SetVpp(true);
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
bool CounterWrapped(const BufferBytes& bytes, int16_t start, int16_t index0400) {
  const auto programmed = [&bytes, index0400](int k) {
    return bytes[static_cast<size_t>(index0400 - SmallChipSize + k)];
  };
  int k = start;
  while (k < SmallChipSize && programmed(k) == 0xFF) ++k;
  if (k == SmallChipSize) return false;
  const int last = std::min(k + WrapCells, static_cast<int>(SmallChipSize)) - 1;
  ClockAddress(static_cast<int16_t>(k));
  for (;;) {
    if (ReadInProgramMode() != programmed(k)) break;
    if (k == last) return true;
    ClockAddress(1);
    ++k;
  }
  if (k > 0) {  // moved on from 0400: back to it as the preamble positions the counter
    SetVccLevel(5);
    ClearAddress();
    ClockAddress(SmallChipSize);
    SetVccLevel(6);
  }
  return false;
}

// Gives the byte at the address counter up to 25 pulses; one extra after a first-pulse match.
bool ProgramAddress(uint8_t v) {
  if (ProgramByte(v)) {
    ProgramByte(v);
    return true;
  }
  for (int pulses = 1; pulses < MaxPulses; ++pulses) {
    if (ProgramByte(v)) return true;
  }
  return false;
}

// The option pulse; `mode` 12 programs protect, 5 low noise.
void ProgramOption(int mode) {
  BeginChipSequence();
  BeginSequence(mode == 12 ? SequenceKind::Protect : SequenceKind::LowNoise, 0);
  SetVppLevel(5);
  // The supply comes first: the programming voltage never reaches an unpowered chip.
  SetVccLevel(5);
  SetSocketPower(true);
  SetVpp(true);
  SetOptionLine(5);
  SetOutputEnable(1);
  SetModeLine(5);
  SetProgramLine(1);
  Delay(OptionSettleMs);
  SetVccLevel(6);
  SetModeLine(mode);
  SetOptionLine(12);
  SetVppLevel(12);
  SetVpp(true);
  SetProgramLine(0);
  Delay(OptionPulseMs);
  SetProgramLine(1);
  SetModeLine(5);
  Delay(OptionHoldMs);
  SetVpp(false);
  SetVccLevel(5);
  SetSocketPower(false);
  EndSequence();
}

}  // namespace

bool ProgramByte(uint8_t value) {
  WriteLatch(5, value);
  DataDriveOn();
  SetProgramLine(0);
  Delay(ProgramPulseMs);
  SetProgramLine(1);
  WriteLatch(5, 0xFF);
  DataDriveOff();
  const uint8_t b = ReadInProgramMode();
  // What the byte read back as, should it never hold (ProgramRange then fails there).
  mismatch = {b != value, activity.address, value, b};
  return b == value;
}

int16_t ProgramRange(const ChipRange& range, const BufferBytes& bytes, ProgressSink& sink) {
  bool counterWrapped = false;
  return ProgramRange(range, bytes, sink, counterWrapped);
}

int16_t ProgramRange(const ChipRange& range, const BufferBytes& bytes, ProgressSink& sink,
                     bool& counterWrapped) {
  const int16_t start = range.start, end = range.end;
  int16_t index = range.index;
  counterWrapped = false;
  BeginChipSequence();
  ProgressSteps progress = MakeProgressSteps(sink, start, end, ProgramRounding, ProgramCells);
  BeginSequence(SequenceKind::Program, start);

  SetVppLevel(12);
  SetSocketPower(true);
  DataDriveOff();
  ReadPathOn();
  SetProgramLine(1);
  SetOutputEnable(1);
  SetModeLine(12);
  SetVpp(true);
  SetOptionLine(0);
  ClearAddress();
  if (start > 0) ClockAddress(start);
  SetVccLevel(6);

  // A range ending beyond the buffer programs nothing and fails at start.
  int16_t result = start;
  int a = start;
  while (a <= end && end <= LastBufferIndex) {
    activity.address = a;
    if (a == SmallChipSize && range.deviceTop >= SmallChipSize)
      counterWrapped = CounterWrapped(bytes, start, index);
    // An index outside the buffer fails at its address without a pulse, and so does 0400
    // on a wrapped counter.
    const bool programmed = !counterWrapped && index >= 0 && index <= LastBufferIndex &&
                            ProgramAddress(bytes[index]);
    if (programmed) {
      ClockAddress(1);
      ++index;
      ++a;
    } else {
      result = static_cast<int16_t>(a);
    }
    ++progress.count;
    ProgressCheck(progress);
    if (!programmed) break;
  }

  SetVpp(false);
  SetModeLine(5);
  SetProgramLine(1);
  SetOptionLine(5);
  SetSocketPower(false);
  SetVccLevel(5);
  EndSequence();
  ProgressFiller(progress);
  if (a > end && end <= LastBufferIndex) result = static_cast<int16_t>(range.deviceTop + 1);
  return result;
}

void ProgramProtect() { ProgramOption(12); }
void ProgramLowNoise() { ProgramOption(5); }

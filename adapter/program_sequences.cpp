// The chip sequences that write into the one-time-programmable device: the byte pulse, the
// range programmer and the two option pulses.
#include "adapter/activity.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/progress_steps.h"
#include "adapter/sequences.h"
#include "state/settings.h"
#include "buffer/data_buffer.h"
#include "platform/console.h"
#include "platform/real_time.h"
#include "platform/timing.h"
#include "screen/primitives.h"

namespace {

constexpr uint16_t ProgramPulseMs = 1;
constexpr int MaxPulses = 25;  // per byte, the first included
constexpr int16_t ProgramCells = 16;
constexpr int16_t ProgramRounding = 0;
constexpr int16_t LastBufferIndex = DataBufferSize - 1;
constexpr uint16_t OptionSettleMs = 1;   // after power-up
constexpr uint16_t OptionPulseMs = 200;
constexpr uint16_t OptionHoldMs = 20;    // before the programming voltage goes off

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
  SetVpp(true);
  SetVccLevel(5);
  SetSocketPower(true);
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
  SetOutputEnable(0);
  SetVpp(false);
  const uint8_t b = ReadDataByte();
  SetOutputEnable(1);
  SetVpp(true);
  // What the byte read back as, should it never hold (ProgramRange then fails there).
  mismatch = {b != value, activity.address, value, b};
  return b == value;
}

int16_t ProgramRange(int16_t start, int16_t end, int16_t index) {
  BeginChipSequence();
  SetTextBackground(7);
  GotoXY(15, WhereY());
  SetTextColor(14);
  CursorOff();
  ProgressSteps progress = MakeProgressSteps(start, end, ProgramRounding, ProgramCells);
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
    // An index outside the buffer fails at its address without a pulse.
    const bool programmed =
        index >= 0 && index <= LastBufferIndex && ProgramAddress(buffer.DataBuffer[index]);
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
  if (a > end && end <= LastBufferIndex) result = static_cast<int16_t>(settings.DeviceTop + 1);
  return result;
}

void ProgramProtect() { ProgramOption(12); }
void ProgramLowNoise() { ProgramOption(5); }

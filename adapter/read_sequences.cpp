// The chip sequences that only read the device: read into the buffer, blank check, verify.
#include "adapter/adapter.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/progress_steps.h"
#include "adapter/sequences.h"
#include "platform/system/real_time.h"

namespace {

constexpr int16_t ReadCells = 15;
// For 2048 bytes the step is (2048 + 2) >> 4 = 128, so ReadRange draws a cell every 129 bytes, the
// 15th after byte 1935, and no filler is left.
constexpr int16_t ReadRounding = 2;
// Cells come at addresses 127, 254 and so on up to 2032: 16 for 2048 blank bytes, 8 for 1024.
constexpr int16_t BlankCellEvery = 127;

bool InBuffer(int16_t index) { return index >= 0 && index < DataBufferSize; }

// The byte at the address counter, with the device's outputs enabled for the read.
uint8_t ReadDeviceByte(Adapter& adapter) {
  SetOutputEnable(adapter, 0);
  SetOptionLine(adapter, 0);
  const uint8_t v = ReadDataByte(adapter);
  SetOutputEnable(adapter, 1);
  return v;
}

}  // namespace

void ReadRange(Adapter& adapter, const ChipRange& range, BufferBytes& bytes, ProgressSink& sink) {
  const int16_t start = range.start, end = range.end;
  int16_t index = range.index;
  BeginChipSequence();
  ProgressSteps progress = MakeProgressSteps(sink, start, end, ReadRounding, ReadCells);
  BeginSequence(adapter, SequenceKind::Read, start);
  SetVccLevel(adapter, 5);
  SetVppLevel(adapter, 12);
  SetSocketPower(adapter, true);
  DataDriveOff(adapter);
  ReadPathOn(adapter);
  SetProgramLine(adapter, 1);
  SetOutputEnable(adapter, 1);
  SetVpp(adapter, false);
  SetModeLine(adapter, 12);
  SetOptionLine(adapter, 0);
  ClearAddress(adapter);
  if (start > 0) ClockAddress(adapter, start);
  // Ends after storing index 2047; an index given outside the buffer reads nothing.
  for (int a = start; a <= end && InBuffer(index); ++a) {
    adapter.activity.address = a;
    bytes[index] = ReadDeviceByte(adapter);
    ++index;
    ClockAddress(adapter, 1);
    ++progress.count;
    ProgressCheck(progress);
  }
  ParkLines(adapter);
  EndSequence(adapter);
  ProgressFiller(progress);
}

SequenceResult BlankScan(Adapter& adapter, uint16_t deviceTop, ProgressSink& sink) {
  BeginChipSequence();
  int16_t next = 0;
  bool blank = true;
  int16_t count = 0;
  BeginSequence(adapter, SequenceKind::BlankCheck, 0);
  EnterReadMode(adapter, 0);
  while (next <= static_cast<int>(deviceTop) && blank) {
    adapter.activity.address = next;
    SetOptionLine(adapter, 0);
    SetOutputEnable(adapter, 0);
    const uint8_t v = ReadDataByte(adapter);
    SetOutputEnable(adapter, 1);
    if (v != 0xFF) {
      blank = false;
      adapter.mismatch = {true, next, 0xFF, v};
    } else if (count >= BlankCellEvery) {
      sink.Cell();
      count = 0;
    }
    ++count;
    ++next;
    ClockAddress(adapter, 1);
  }
  ParkLines(adapter);
  EndSequence(adapter);
  if (blank) return {};
  return {false, static_cast<int16_t>(next - 1), adapter.mismatch};
}

SequenceResult VerifyRange(Adapter& adapter, const ChipRange& range, const BufferBytes& bytes,
                           ProgressSink& sink) {
  const int16_t start = range.start, end = range.end;
  int16_t index = range.index;
  BeginChipSequence();
  ProgressSteps progress = MakeProgressSteps(sink, start, end, ReadRounding, ReadCells);
  SequenceResult result;
  bool ok = true;
  BeginSequence(adapter, SequenceKind::Verify, start);
  EnterReadMode(adapter, start);
  for (int a = start; a <= end && ok; ++a) {
    adapter.activity.address = a;
    const uint8_t v = ReadDeviceByte(adapter);
    if (InBuffer(index) && v == bytes[index]) {
      ++index;
    } else {  // a difference, or a buffer index outside the buffer
      ok = false;
      result.address = static_cast<int16_t>(a);
      if (InBuffer(index)) adapter.mismatch = {true, a, bytes[index], v};
    }
    ProgressCheck(progress);
    ++progress.count;
    ClockAddress(adapter, 1);
  }
  ParkLines(adapter);
  EndSequence(adapter);
  ProgressFiller(progress);
  result.ok = ok;
  result.mismatch = adapter.mismatch;
  return result;
}

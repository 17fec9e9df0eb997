// The chip sequences that only read the device: read into the buffer, blank check, verify.
#include "adapter/activity.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "adapter/progress_steps.h"
#include "adapter/sequences.h"
#include "platform/real_time.h"

namespace {

constexpr int16_t ReadCells = 15;
// For 2048 bytes the step is (2048 + 2) >> 4 = 128, so ReadRange draws a cell every 129 bytes, the
// 15th after byte 1935, and no filler is left.
constexpr int16_t ReadRounding = 2;
// Cells come at addresses 127, 254 and so on up to 2032: 16 for 2048 blank bytes, 8 for 1024.
constexpr int16_t BlankCellEvery = 127;

bool InBuffer(int16_t index) { return index >= 0 && index < DataBufferSize; }

// The byte at the address counter, with the device's outputs enabled for the read.
uint8_t ReadDeviceByte() {
  SetOutputEnable(0);
  SetOptionLine(0);
  const uint8_t v = ReadDataByte();
  SetOutputEnable(1);
  return v;
}

}  // namespace

void ReadRange(const ChipRange& range, BufferBytes& bytes, ProgressSink& sink) {
  const int16_t start = range.start, end = range.end;
  int16_t index = range.index;
  BeginChipSequence();
  ProgressSteps progress = MakeProgressSteps(sink, start, end, ReadRounding, ReadCells);
  BeginSequence(SequenceKind::Read, start);
  SetVccLevel(5);
  SetVppLevel(12);
  SetSocketPower(true);
  DataDriveOff();
  ReadPathOn();
  SetProgramLine(1);
  SetOutputEnable(1);
  SetVpp(false);
  SetModeLine(12);
  SetOptionLine(0);
  // The counter is cleared and then stepped up to start, 2 ms a clock: about 2 s for 1024.
  ClearAddress();
  if (start > 0) ClockAddress(start);
  // Ends after storing index 2047; an index given outside the buffer reads nothing.
  for (int a = start; a <= end && InBuffer(index); ++a) {
    // Set before the read, so that a stop during it names this byte.
    activity.address = a;
    bytes[index] = ReadDeviceByte();
    ++index;
    ClockAddress(1);
    ++progress.count;
    ProgressCheck(progress);
  }
  ParkLines();
  EndSequence();
  ProgressFiller(progress);
}

// Steps past the failing byte too: a mismatch at 16 returns next 17, while mismatch.address keeps
// 16. Only the flag tells a failure at the last address from a blank chip.
BlankResult BlankScan(uint16_t deviceTop, ProgressSink& sink) {
  BeginChipSequence();
  int16_t next = 0;
  bool blank = true;
  int16_t count = 0;
  BeginSequence(SequenceKind::BlankCheck, 0);
  EnterReadMode(0);
  while (next <= static_cast<int>(deviceTop) && blank) {
    activity.address = next;
    SetOptionLine(0);
    SetOutputEnable(0);
    const uint8_t v = ReadDataByte();
    SetOutputEnable(1);
    if (v != 0xFF) {
      blank = false;
      mismatch = {true, next, 0xFF, v};
    } else if (count >= BlankCellEvery) {
      sink.Cell();
      count = 0;
    }
    ++count;
    ++next;
    ClockAddress(1);
  }
  ParkLines();
  EndSequence();
  return {next, blank};
}

int16_t VerifyRange(const ChipRange& range, const BufferBytes& bytes, ProgressSink& sink) {
  const int16_t start = range.start, end = range.end;
  int16_t index = range.index;
  BeginChipSequence();
  ProgressSteps progress = MakeProgressSteps(sink, start, end, ReadRounding, ReadCells);
  // The success value, kept if no byte differs: 1024 for a deviceTop of 1023.
  auto first = static_cast<int16_t>(range.deviceTop + 1);
  bool ok = true;
  BeginSequence(SequenceKind::Verify, start);
  EnterReadMode(start);
  for (int a = start; a <= end && ok; ++a) {
    activity.address = a;
    const uint8_t v = ReadDeviceByte();
    if (InBuffer(index) && v == bytes[index]) {
      ++index;
    } else {  // a difference, or a buffer index outside the buffer
      ok = false;
      first = static_cast<int16_t>(a);
      // Outside the buffer there is no wanted byte, so mismatch stays as BeginSequence cleared it.
      if (InBuffer(index)) mismatch = {true, a, bytes[index], v};
    }
    ProgressCheck(progress);
    ++progress.count;
    ClockAddress(1);
  }
  ParkLines();
  EndSequence();
  // A verify that stopped early still has its bar filled to 15 cells.
  ProgressFiller(progress);
  return first;
}

// Chip sequences: read, blank check, verify and programming. Each is given what it works on
// (the range, the chip's image in the buffer, the device's last address) and the sink its
// progress cells go to; each starts and ends with the lines parked and asks to be scheduled
// ahead of other work until the next key wait (BeginChipSequence). Addresses and counters are
// 16-bit signed; the image is never touched outside 0..2047:
//   ReadRange stops after storing index 2047 and reads nothing for an index outside the buffer;
//   VerifyRange counts a buffer index outside the buffer as a difference at that address;
//   ProgramRange fails at the address of a buffer index outside the buffer without pulsing it,
//   and with end above 2047 programs nothing and returns start (a failure the dialogs show).
// Under the 2048-byte device type ProgramRange checks, before the first pulse at 0400, that
// the chip's address counter has not wrapped to 0000 there (a 1024-byte chip in the socket):
// if it has, it stops at 0400 with no pulse there and says so in `counterWrapped`.
#pragma once
#include <array>
#include <cstdint>

#include "adapter/progress_view.h"
#include "buffer/data_buffer.h"
#include "state/chip_types.h"

// The chip's image: the bytes a read stores, a verify compares with and a programming writes.
using BufferBytes = std::array<uint8_t, DataBufferSize>;

// A range of the chip against the image: device addresses start..end, the byte of `start`
// at image index `index`, on a device whose last address is `deviceTop` (2047 or 1023).
struct ChipRange {
  int16_t start, end, index;
  uint16_t deviceTop;
};

void ReadRange(const ChipRange& range, BufferBytes& bytes, ProgressSink& progress);
struct BlankResult { int16_t next; bool blank; };
BlankResult BlankScan(uint16_t deviceTop, ProgressSink& progress);
// The first device address that differs, or deviceTop + 1 when all are equal.
int16_t VerifyRange(const ChipRange& range, const BufferBytes& bytes, ProgressSink& progress);

bool ProgramByte(uint8_t value);
// The address at which the counter of a 1024-byte chip wraps to 0000.
inline constexpr int16_t SmallChipSize = SmallestChipSize();
// Result deviceTop + 1: success; otherwise the address it stopped at (0400 when wrapped).
// The second form, for callers that need only the address, stops at a wrapped counter too.
int16_t ProgramRange(const ChipRange& range, const BufferBytes& bytes, ProgressSink& progress,
                     bool& counterWrapped);
int16_t ProgramRange(const ChipRange& range, const BufferBytes& bytes, ProgressSink& progress);

// Whether a result of VerifyRange or ProgramRange means success: deviceTop + 1, above every
// address of the device.
inline bool RangeSucceeded(int16_t result, uint16_t deviceTop) {
  return result > static_cast<int>(deviceTop);
}

void ProgramProtect();
void ProgramLowNoise();

// Chip sequences: read, blank check, verify and programming. Each is given what it works on
// (the range, the chip's image in the buffer, the device's last address) and the sink its
// progress cells go to; each starts and ends with the lines parked and asks to be scheduled
// ahead of other work until the next key wait (BeginChipSequence). Addresses and counters are
// 16-bit signed; the image is never touched outside 0..2047:
//   ReadRange stops after storing index 2047 and reads nothing for an index outside the buffer;
//   VerifyRange counts a buffer index outside the buffer as a difference at that address;
//   ProgramRange fails at the address of a buffer index outside the buffer without pulsing it,
//   and with end above 2047 programs nothing and fails at start (a failure the dialogs show).
// Under the 2048-byte device type ProgramRange checks, before the first pulse at 0400, that
// the chip's address counter has not wrapped to 0000 there (a 1024-byte chip in the socket):
// if it has, it stops at 0400 with no pulse there and says so in `counterWrapped`.
#pragma once
#include <array>
#include <cstdint>

#include "adapter/activity.h"
#include "adapter/progress_view.h"
#include "buffer/data_buffer.h"
#include "state/chip_types.h"

struct Adapter;  // adapter/adapter.h

// The chip's image: the bytes a read stores, a verify compares with and a programming writes.
using BufferBytes = std::array<uint8_t, DataBufferSize>;

// A range of the chip against the image: device addresses start..end, the byte of `start`
// at image index `index`, on a device whose last address is `deviceTop` (2047 or 1023).
struct ChipRange {
  int16_t start, end, index;
  uint16_t deviceTop;
};

// How a blank check, verify or programming ended.
struct SequenceResult {
  bool ok = true;         // every byte blank, equal or programmed
  int16_t address = -1;   // where it failed: the first byte that is not blank, the first that
                          // differs, the one that would not program (0400 on a wrapped
                          // counter); -1 when ok
  ByteMismatch mismatch;  // the byte wanted and the byte read, where the sequence saw them
                          // (known, and at `address`, for a byte that read back otherwise)
  bool counterWrapped = false;  // programming: a 1024-byte chip's counter wrapped at 0400
  bool operator==(const SequenceResult&) const = default;
};

void ReadRange(Adapter& adapter, const ChipRange& range, BufferBytes& bytes,
               ProgressSink& progress);
// Device addresses 0..deviceTop, up to the first byte that is not FFh.
SequenceResult BlankScan(Adapter& adapter, uint16_t deviceTop, ProgressSink& progress);
SequenceResult VerifyRange(Adapter& adapter, const ChipRange& range, const BufferBytes& bytes,
                           ProgressSink& progress);

bool ProgramByte(Adapter& adapter, uint8_t value);
// The address at which the counter of a 1024-byte chip wraps to 0000.
inline constexpr int16_t SmallChipSize = SmallestChipSize();
SequenceResult ProgramRange(Adapter& adapter, const ChipRange& range, const BufferBytes& bytes,
                            ProgressSink& progress);

void ProgramProtect(Adapter& adapter);
void ProgramLowNoise(Adapter& adapter);

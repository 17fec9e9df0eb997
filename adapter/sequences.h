// Chip sequences: read, blank check, verify and programming. Each starts and ends with the
// lines parked and draws its own progress cells at the cursor; each asks to be scheduled
// ahead of other work until the next key wait (BeginChipSequence). Addresses and counters are
// 16-bit signed; DataBuffer is never touched outside 0..2047:
//   ReadRange stops after storing index 2047 and reads nothing for an index outside the buffer;
//   VerifyRange counts a buffer index outside the buffer as a difference at that address;
//   ProgramRange fails at the address of a buffer index outside the buffer without pulsing it,
//   and with end above 2047 programs nothing and returns start (a failure the dialogs show).
// Under the 2048-byte device type ProgramRange checks, before the first pulse at 0400, that
// the chip's address counter has not wrapped to 0000 there (a 1024-byte chip in the socket):
// if it has, it stops at 0400 with no pulse there and says so in `counterWrapped`.
#pragma once
#include <cstdint>

void ProgressCell();  // character 178 at the cursor, current colours

void ReadRange(int16_t start, int16_t end, int16_t index);
struct BlankResult { int16_t next; bool blank; };
BlankResult BlankScan();
int16_t VerifyRange(int16_t start, int16_t end, int16_t index);  // DeviceTop + 1: all equal

bool ProgramByte(uint8_t value);
// The address at which the counter of a 1024-byte chip wraps to 0000.
inline constexpr int16_t SmallChipSize = 0x400;
// Result DeviceTop + 1: success; otherwise the address it stopped at (0400 when wrapped).
// The second form, for callers that need only the address, stops at a wrapped counter too.
int16_t ProgramRange(int16_t start, int16_t end, int16_t index, bool& counterWrapped);
int16_t ProgramRange(int16_t start, int16_t end, int16_t index);
void ProgramProtect();
void ProgramLowNoise();

// Chip sequences: read, blank check, verify and programming. Each starts and ends with the
// lines parked and draws its own progress cells at the cursor; each asks to be scheduled
// ahead of other work until the next key wait (BeginChipSequence). Addresses and counters are
// 16-bit signed; DataBuffer is never touched outside 0..2047:
//   ReadRange stops after storing index 2047 and reads nothing for an index outside the buffer;
//   VerifyRange counts a buffer index outside the buffer as a difference at that address;
//   ProgramRange fails at the address of a buffer index outside the buffer without pulsing it,
//   and with end above 2047 programs nothing and returns start (a failure the dialogs show).
#pragma once
#include <cstdint>

void ProgressCell();  // character 178 at the cursor, current colours

void ReadRange(int16_t start, int16_t end, int16_t index);
struct BlankResult { int16_t next; bool blank; };
BlankResult BlankScan();
int16_t VerifyRange(int16_t start, int16_t end, int16_t index);  // DeviceTop + 1: all equal

bool ProgramByte(uint8_t value);
int16_t ProgramRange(int16_t start, int16_t end, int16_t index);  // DeviceTop + 1: success
void ProgramProtect();
void ProgramLowNoise();

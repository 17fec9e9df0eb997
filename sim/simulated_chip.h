// The chip in the simulated socket: its memory, its internal address counter, its option
// bits and, per cell, how many program pulses it needs and has had.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/adapter_lines.h"

inline constexpr int Z86E04Size = 1024;
inline constexpr int Z86E08Size = 2048;
inline constexpr uint8_t BlankByte = 0xFF;

struct SimulatedChip {
  std::vector<uint8_t> memory = std::vector<uint8_t>(Z86E08Size, BlankByte);  // 1024 or 2048
  bool protect = false;
  bool lowNoise = false;
  uint16_t address = 0;           // the internal counter, always below memory.size()
  std::vector<int> pulseNeed;     // per cell: pulses before it takes a value; 0: never
  std::vector<int> pulseCount;    // per cell: program pulses of 1 ms or more it has had
  std::vector<bool> drifts;       // per cell: reads FFh again once the counter leaves it
                                  // after a program pulse (a cell that keeps no charge)
};

// A chip with `memory` (1024 or 2048 bytes), every cell needing one pulse.
SimulatedChip MakeChip(std::vector<uint8_t> memory, bool protect, bool lowNoise);

// The chip puts the addressed cell on its data lines: powered, output enable low, mode line
// at 12 and option line at 0.
bool ChipDrivesOutputs(const SocketLines& lines);
// The lines under which a low-then-high program line programs the addressed cell.
bool ProgramPulseConditions(const SocketLines& lines);

// What a pulse of the program line does under the lines it started with.
enum class PulseKind { None, Program, Protect, LowNoise };
PulseKind PulseKindFor(const SocketLines& lines);

inline constexpr int64_t MinProgramPulseMicroseconds = 1000;
inline constexpr int64_t MinOptionPulseMicroseconds = 100000;

// Both move the counter off its cell: a drifting cell that has had a pulse is blank again.
void ClearCounter(SimulatedChip& chip);
void AdvanceCounter(SimulatedChip& chip);  // wraps at the chip's size
// One program pulse of 1 ms or more at the counter's address with `data` on the lines:
// counted; from the pulse that reaches the cell's need on, the cell becomes cell AND data.
void ApplyProgramPulse(SimulatedChip& chip, uint8_t data);

/*
 * Models the socketed chip as plain data and the free functions that act on it. The line
 * predicates only read SocketLines and decide what the chip would do, while the counter moves and
 * ApplyProgramPulse change the SimulatedChip. Each counter move first settles the cell it leaves.
 */
#include "sim/simulated_chip.h"

#include <cstddef>
#include <utility>

SimulatedChip MakeChip(std::vector<uint8_t> memory, bool protect, bool lowNoise) {
  SimulatedChip chip;
  // Taken before the move below, which may leave memory empty.
  const size_t size = memory.size();
  chip.memory = std::move(memory);
  chip.protect = protect;
  chip.lowNoise = lowNoise;
  chip.pulseNeed.assign(size, 1);
  chip.pulseCount.assign(size, 0);
  chip.drifts.assign(size, false);
  return chip;
}

bool ChipDrivesOutputs(const SocketLines& lines) {
  return lines.powered && !lines.outputEnableHigh && lines.modeLine == 12 &&
         lines.optionLine == 0;
}

bool ProgramPulseConditions(const SocketLines& lines) {
  return lines.powered && lines.supplyLevel == 6 && lines.vppOn && lines.vppLevel == 12 &&
         lines.modeLine == 12 && lines.optionLine == 0 && lines.dataDriveOn &&
         lines.outputEnableHigh;
}

PulseKind PulseKindFor(const SocketLines& lines) {
  if (ProgramPulseConditions(lines)) return PulseKind::Program;
  if (lines.powered && lines.supplyLevel == 6 && lines.vppOn && lines.optionLine == 12) {
    if (lines.modeLine == 12) return PulseKind::Protect;
    if (lines.modeLine == 5) return PulseKind::LowNoise;
  }
  return PulseKind::None;
}

namespace {

void LeaveCell(SimulatedChip& chip) {
  const uint16_t cell = chip.address;
  if (chip.drifts[cell] && chip.pulseCount[cell] > 0) chip.memory[cell] = BlankByte;
}

}  // namespace

void ClearCounter(SimulatedChip& chip) {
  LeaveCell(chip);
  chip.address = 0;
}

void AdvanceCounter(SimulatedChip& chip) {
  LeaveCell(chip);
  // On a 1024-byte chip 1023 wraps to 0. An empty memory would make this a division by zero.
  chip.address = static_cast<uint16_t>((chip.address + 1) % chip.memory.size());
}

void ApplyProgramPulse(SimulatedChip& chip, uint8_t data) {
  const uint16_t cell = chip.address;
  ++chip.pulseCount[cell];
  const int need = chip.pulseNeed[cell];
  // With a need of 3, two pulses only count and the third stores. AND can only clear bits, so F0h
  // pulsed with 3Ch becomes 30h.
  if (need != 0 && chip.pulseCount[cell] >= need) chip.memory[cell] &= data;
}

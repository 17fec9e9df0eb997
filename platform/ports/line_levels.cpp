#include "platform/ports/line_levels.h"

uint8_t StatusRegisterFromLines(uint8_t lines) { return lines ^ StatusInvertedBits; }

uint8_t ControlLinesFromRegister(uint8_t value) {
  return (value ^ ControlInvertedBits) & ControlLineBits;
}

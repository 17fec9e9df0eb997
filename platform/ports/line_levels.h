// libieee1284 speaks IEEE 1284 line levels; the program reads and writes PC register values.
// On a PC port the status Busy bit (7) and the control Strobe (0), Auto Feed (1) and
// Select In (3) bits are inverted between the register and the line (platform/pins/port_pins.h);
// libieee1284 undoes exactly those, so converting back is the same inversion.
#pragma once
#include <cstdint>

#include "platform/pins/port_pins.h"

inline constexpr uint8_t StatusInvertedBits = InvertedBits(PinRegister::Status);
inline constexpr uint8_t ControlInvertedBits = InvertedBits(PinRegister::Control);
static_assert(StatusInvertedBits == 0x80 && ControlInvertedBits == 0x0B);
inline constexpr uint8_t ControlLineBits = 0x0F;      // bits 7-4 are no lines

// A status value from ieee1284_read_status as the PC's status register shows it.
uint8_t StatusRegisterFromLines(uint8_t lines);
// A control-register value as ieee1284_write_control takes it. Bits 7-4 (interrupt enable,
// data direction) are not lines and are not passed on.
uint8_t ControlLinesFromRegister(uint8_t value);

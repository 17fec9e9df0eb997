// The lines of a PC parallel port that its registers reach, one row a line: the register bit
// that drives or shows it, its pin on the 25-pin connector, and whether the port inverts it
// between the register and the line (a register bit of 1 is then a low line). The names are
// the lines' own ("n": active low), as a pin recording shows them.
#pragma once
#include <array>
#include <cstdint>

enum class PinRegister : uint8_t { Data, Status, Control };

struct PortPin {
  const char* name;
  PinRegister reg;
  uint8_t bit;        // 0-7 of the register
  uint8_t connector;  // pin 1-17 of the connector
  bool inverted;
};

inline constexpr std::array<PortPin, 17> PortPins = {{
    {"d0", PinRegister::Data, 0, 2, false},
    {"d1", PinRegister::Data, 1, 3, false},
    {"d2", PinRegister::Data, 2, 4, false},
    {"d3", PinRegister::Data, 3, 5, false},
    {"d4", PinRegister::Data, 4, 6, false},
    {"d5", PinRegister::Data, 5, 7, false},
    {"d6", PinRegister::Data, 6, 8, false},
    {"d7", PinRegister::Data, 7, 9, false},
    {"nstrobe", PinRegister::Control, 0, 1, true},
    {"nautofd", PinRegister::Control, 1, 14, true},
    {"ninit", PinRegister::Control, 2, 16, false},
    {"nselectin", PinRegister::Control, 3, 17, true},
    {"nack", PinRegister::Status, 6, 10, false},
    {"busy", PinRegister::Status, 7, 11, true},
    {"paperout", PinRegister::Status, 5, 12, false},
    {"select", PinRegister::Status, 4, 13, false},
    {"nerror", PinRegister::Status, 3, 15, false},
}};

// The bits of `reg` that the port inverts.
constexpr uint8_t InvertedBits(PinRegister reg) {
  uint8_t bits = 0;
  for (const PortPin& pin : PortPins)
    if (pin.reg == reg && pin.inverted) bits = static_cast<uint8_t>(bits | (1u << pin.bit));
  return bits;
}

// The four status pins the adapter drives, as the PC reads them in the status register.
#pragma once
#include <cstdint>

// Status bits 3-0 of every simulated port: bit 3 is the Error pin (15), which nothing on the
// adapter drives, so it floats high; bits 2-0 are no pins and read 0. A port with all pins
// high therefore reads 78h.
inline constexpr uint8_t StatusSpareBits = 0x08;

// `pins` bits 3, 2, 1, 0 are the levels of pins 11, 10, 12, 13 (1 = high). They appear in
// status bits 7, 6, 5, 4; the port inverts bit 7 (Busy).
inline constexpr uint8_t StatusFromPins(uint8_t pins) {
  return static_cast<uint8_t>(((pins & 0x08) ? 0x00 : 0x80) | ((pins & 0x07) << 4) |
                              StatusSpareBits);
}

// Every pin high: nothing drives the lines.
inline constexpr uint8_t UndrivenStatus = StatusFromPins(0x0F);

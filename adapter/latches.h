// The port and latch protocol: five write-only latches on the adapter, written through the
// data and control registers, and the data byte read back as two halves on the status lines.
#pragma once
#include <array>
#include <cstdint>

#include "platform/pc/timing.h"

// Control-register codes: 0 idle, 1-5 write latch 1-5, 6 read low half, 7 read high half.
inline constexpr std::array<uint8_t, 8> SelectCodes = {0x03, 0x05, 0x0D, 0x0F,
                                                       0x06, 0x0E, 0x04, 0x00};

// Shadows of latches 1..5 ([0] unused): the only record of the line states. The start
// values are the bytes AdapterStartup writes first. The selected port's registers: 0 while
// none is selected, and then nothing reaches the port.
struct AdapterState {
  uint16_t PortBase = 0;     // data register of the selected LPT; set only by SelectPort
  uint16_t StatusPort = 0;   // PortBase + 1
  uint16_t ControlPort = 0;  // PortBase + 2
  std::array<uint8_t, 6> LatchImage{0, 0xFF, 0x04, 0xAC, 0xFF, 0xFF};
  // When the last WriteLatch stored its byte (the port write of the latch clock's rising
  // edge), on the monotonic clock: where a pulse on a latched line begins or ends.
  Microseconds LatchStoredAt{0};
  bool operator==(const AdapterState&) const = default;
};

struct Adapter;  // adapter/adapter.h: the context every procedure below is handed

// PortBase, StatusPort, ControlPort together; base != 0.
void SelectPort(Adapter& adapter, uint16_t base);
// True while a port is selected.
bool PortSelected(const Adapter& adapter);
// Eight port writes; LatchImage untouched.
void WriteLatch(Adapter& adapter, uint8_t latch, uint8_t value);
uint8_t ReadDataByte(Adapter& adapter);

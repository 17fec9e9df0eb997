// The port and latch protocol: five write-only latches on the adapter, written through the
// data and control registers, and the data byte read back as two halves on the status lines.
#pragma once
#include <array>
#include <cstdint>

#include "platform/timing.h"

// Control-register codes: 0 idle, 1-5 write latch 1-5, 6 read low half, 7 read high half.
inline constexpr std::array<uint8_t, 8> SelectCodes = {0x03, 0x05, 0x0D, 0x0F,
                                                       0x06, 0x0E, 0x04, 0x00};

// Shadows of latches 1..5 ([0] unused): the only record of the line states. The start
// values are the bytes AdapterStartup writes first.
struct AdapterState {
  std::array<uint8_t, 6> LatchImage{0, 0xFF, 0x04, 0xAC, 0xFF, 0xFF};
  // When the last WriteLatch stored its byte (the port write of the latch clock's rising
  // edge), on the monotonic clock: where a pulse on a latched line begins or ends.
  Microseconds LatchStoredAt{0};
  bool operator==(const AdapterState&) const = default;
};
// Held in the program's state (app/program_state.h), which ResetProgramState resets whole.
extern AdapterState& adapter;

void SelectPort(uint16_t base);  // PortBase, StatusPort, ControlPort together; base != 0
void WriteLatch(uint8_t latch, uint8_t value);  // eight port writes; LatchImage untouched
uint8_t ReadDataByte();

/*
 * Parks the control register in up to three writes, each changing either the clock or the select
 * bits.
 */
#include "platform/ports/resting_state.h"

namespace {

constexpr uint8_t ClockBit = 0x04;
constexpr uint8_t SelectBits = 0x0B;  // bits 3, 1, 0
constexpr uint8_t LineBits = 0x0F;

}  // namespace

void LeaveAtRest(ParallelPortRegisters& port, uint8_t current) {
  current &= LineBits;
  if (current == RestingControl) return;
  // From 07h the writes are 03h, 08h, 0Ch.
  if ((current & SelectBits) != (RestingControl & SelectBits)) {
    if (current & ClockBit) port.WriteControl(static_cast<uint8_t>(current & ~ClockBit));
    port.WriteControl(RestingControl & SelectBits);
  }
  port.WriteControl(RestingControl);
}

// The port and latch protocol: the only code that touches the parallel-port registers.
#include "adapter/latches.h"

#include "platform/port_io.h"
#include "platform/timing.h"

namespace {

constexpr uint8_t LatchClockBit = 0x04;  // control bit 2: the latches store on its rising edge

void OutData(uint8_t value) {
  PortOut(adapter.PortBase, value);
  Delay(0);
}

void OutControl(uint8_t value) {
  PortOut(adapter.ControlPort, value);
  Delay(0);
}

// Status bits 7-4 as the levels of pins 11, 10, 12, 13 (the port inverts Busy, bit 7).
uint8_t ReadStatusHalf() { return static_cast<uint8_t>((PortIn(adapter.StatusPort) & 0xF0) ^ 0x80); }

// The settling pause before the low half is read: a short count the compiler must keep.
void SettlingPause() {
  volatile int i = 1;
  while (i <= 5) {
    const int next = i + 1;
    i = next;
  }
}

}  // namespace

// No port selected (base 0): nothing may reach I/O addresses 0 to 2.
void SelectPort(uint16_t base) {
  adapter.PortBase = base;
  adapter.StatusPort = static_cast<uint16_t>(base + 1);
  adapter.ControlPort = static_cast<uint16_t>(base + 2);
}

void WriteLatch(uint8_t latch, uint8_t value) {
  if (!PortSelected() || latch < 1 || latch > 5) return;
  const uint8_t select = SelectCodes[latch];
  OutData(0x00);
  OutControl(SelectCodes[0]);
  OutControl(select & ~LatchClockBit);
  OutData(value);
  OutControl(select | LatchClockBit);
  adapter.LatchStoredAt = Now();
  OutControl(select & ~LatchClockBit);
  OutControl(SelectCodes[0]);
  OutData(0x00);
}

uint8_t ReadDataByte() {
  if (!PortSelected()) return 0xFF;  // nothing drives the lines
  OutControl(SelectCodes[7]);
  uint8_t result = ReadStatusHalf();
  OutControl(SelectCodes[6]);
  SettlingPause();
  result = static_cast<uint8_t>(result | (ReadStatusHalf() >> 4));
  OutData(0xFF);
  OutControl(SelectCodes[0]);
  return result;
}

// The port and latch protocol: the only code that touches the parallel-port registers.
#include "adapter/latches.h"

#include "adapter/adapter.h"
#include "platform/pc/port_io.h"
#include "platform/pc/timing.h"

namespace {

constexpr uint8_t LatchClockBit = 0x04;  // control bit 2: the latches store on its rising edge

void OutData(const AdapterState& port, uint8_t value) {
  PortOut(port.PortBase, value);
  Delay(0);
}

void OutControl(const AdapterState& port, uint8_t value) {
  PortOut(port.ControlPort, value);
  Delay(0);
}

// Status bits 7-4 as the levels of pins 11, 10, 12, 13 (the port inverts Busy, bit 7).
uint8_t ReadStatusHalf(const AdapterState& port) {
  return static_cast<uint8_t>((PortIn(port.StatusPort) & 0xF0) ^ 0x80);
}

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
void SelectPort(Adapter& adapter, uint16_t base) {
  adapter.state.PortBase = base;
  adapter.state.StatusPort = static_cast<uint16_t>(base + 1);
  adapter.state.ControlPort = static_cast<uint16_t>(base + 2);
}

bool PortSelected(const Adapter& adapter) { return adapter.state.PortBase != 0; }

void WriteLatch(Adapter& adapter, uint8_t latch, uint8_t value) {
  if (!PortSelected(adapter) || latch < 1 || latch > 5) return;
  AdapterState& port = adapter.state;
  const uint8_t select = SelectCodes[latch];
  OutData(port, 0x00);
  OutControl(port, SelectCodes[0]);
  OutControl(port, select & ~LatchClockBit);
  OutData(port, value);
  OutControl(port, select | LatchClockBit);
  port.LatchStoredAt = Now();
  OutControl(port, select & ~LatchClockBit);
  OutControl(port, SelectCodes[0]);
  OutData(port, 0x00);
}

uint8_t ReadDataByte(Adapter& adapter) {
  if (!PortSelected(adapter)) return 0xFF;  // nothing drives the lines
  const AdapterState& port = adapter.state;
  OutControl(port, SelectCodes[7]);
  uint8_t result = ReadStatusHalf(port);
  OutControl(port, SelectCodes[6]);
  SettlingPause();
  result = static_cast<uint8_t>(result | (ReadStatusHalf(port) >> 4));
  OutData(port, 0xFF);
  OutControl(port, SelectCodes[0]);
  return result;
}

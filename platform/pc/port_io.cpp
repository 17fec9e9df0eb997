#include "platform/pc/port_io.h"

#include <cstdio>

#include "platform/pc/backend.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/pin_recording.h"
#include "platform/pc/trace.h"

namespace {

enum class Register { Data, Status, Control };
struct PortRegister {
  int index = -1;  // LPT index 0..2; -1: no listed port holds the address
  Register reg = Register::Data;
};

PortRegister Decode(uint16_t address) {
  for (int i = 0; i < 3; ++i) {
    const uint16_t base = InstalledPortBase(i);
    if (base == 0 || InstalledPort(i) == nullptr) continue;
    if (address == base) return {i, Register::Data};
    if (address == base + 1) return {i, Register::Status};
    if (address == base + 2) return {i, Register::Control};
  }
  return {};
}

void TraceAccess(const char* direction, uint16_t port, uint8_t value) {
  if (!TraceEnabled()) return;
  char line[16];
  std::snprintf(line, sizeof line, "%s %04X %02X", direction, unsigned{port}, unsigned{value});
  TraceLine(line);
}

}  // namespace

void PortOut(uint16_t port, uint8_t value) {
  TraceAccess("out", port, value);
  const PortRegister target = Decode(port);
  if (target.index < 0) return;
  ParallelPortRegisters& registers = *InstalledPort(target.index);
  PortShadows& shadows = CurrentPc().machine.shadows;
  switch (target.reg) {
    case Register::Data:
      shadows.data[target.index] = value;
      registers.WriteData(value);
      RecordDataWrite(target.index + 1, value);
      break;
    case Register::Control:
      shadows.control[target.index] = value;
      registers.WriteControl(value);
      RecordControlWrite(target.index + 1, value);
      break;
    case Register::Status:  // read-only
      break;
  }
}

uint8_t PortIn(uint16_t port) {
  const PortRegister target = Decode(port);
  uint8_t value = 0xFF;
  if (target.index >= 0) {
    const PortShadows& shadows = CurrentPc().machine.shadows;
    switch (target.reg) {
      case Register::Data:
        value = shadows.data[target.index];
        break;
      case Register::Control:
        value = shadows.control[target.index];
        break;
      case Register::Status:
        value = InstalledPort(target.index)->ReadStatus();
        RecordStatusRead(target.index + 1, value);
        break;
    }
  }
  TraceAccess("in", port, value);
  return value;
}

void ConfirmPortWrites() {
  for (int i = 0; i < 3; ++i)
    if (ParallelPortRegisters* port = InstalledPort(i)) port->ConfirmWrites();
}

#include <utility>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/pc_state.h"
#include "platform/port_io.h"
#include "platform/program_end.h"
#include "platform/timing.h"

namespace {

// Stands in while no PC is installed (unit tests of single procedures): time stands still,
// bells are silent, and asking for a key ends the run as a used-up key script does.
class IdleBackend final : public Backend {
 public:
  uint8_t ReadKeyByte() override { EndProgram(3); }
  void Wait(uint16_t) override {}
  Microseconds Now() override { return Microseconds{0}; }
  void Bell() override {}
  void RunShell() override {}
};

// The installed PC; a null backend: none is installed.
PcSetup pc;

}  // namespace

void InstallPc(PcSetup setup) {
  UninstallPc();
  pc.backend = std::move(setup.backend);
  for (int i = 0; i < 3; ++i) {
    pc.ports[i] = std::move(setup.ports[i]);
    pc.portBase[i] = pc.ports[i] ? setup.portBase[i] : 0;
    pc.writesQueued[i] = pc.ports[i] && setup.writesQueued[i];
  }
  ResetConsole();
  ClearVideoMemory();
  ResetCursorType();
  ResetPortShadows();
  SetPulseRunning(false);
}

void UninstallPc() {
  // The ports go before the backend: a real port is released while the terminal is still
  // ours, then the terminal is restored.
  for (auto& port : pc.ports) port.reset();
  pc.portBase = {};
  pc.writesQueued = {};
  pc.backend.reset();
}

void ReleasePortsBut(uint16_t base) {
  for (int i = 0; i < 3; ++i)
    if (pc.portBase[i] != base) pc.ports[i].reset();
}

bool PcInstalled() { return pc.backend != nullptr; }

Backend& CurrentBackend() {
  static IdleBackend idle;
  return pc.backend ? *pc.backend : idle;
}

ParallelPortRegisters* InstalledPort(int index) {
  return index >= 0 && index < 3 ? pc.ports[index].get() : nullptr;
}

uint16_t InstalledPortBase(int index) { return index >= 0 && index < 3 ? pc.portBase[index] : 0; }

bool PortWritesQueued(uint16_t base) {
  for (int i = 0; i < 3; ++i)
    if (base != 0 && pc.portBase[i] == base && pc.writesQueued[i]) return true;
  return false;
}

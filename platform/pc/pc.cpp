#include "platform/pc/pc.h"

#include <atomic>
#include <utility>

#include "platform/pc/backend.h"
#include "platform/pc/snapshots.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/port_io.h"
#include "platform/pc/program_end.h"
#include "platform/pc/trace.h"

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

// The PC that stands in while no run's PC is built (unit tests of single procedures).
PcParts standingPc;
// The PC that runs. A pointer the platform's procedures follow, and the one way the signal
// handlers reach the run: the stop request they note, the crash hooks and the trace they
// write out. Atomic, so that a handler reads it whole.
std::atomic<PcParts*> runningPc{&standingPc};

}  // namespace

PcParts& CurrentPc() { return *runningPc.load(std::memory_order_relaxed); }

Pc::Pc() : parts_(std::make_unique<PcParts>()), before_(runningPc.load()) {
  runningPc.store(parts_.get());
}

Pc::~Pc() {
  UninstallPc();
  CloseTrace();
  ClosePinRecording();
  std::string ignored;
  CloseSnapshots(ignored);
  runningPc.store(before_);
}

void InstallPc(PcSetup setup) {
  UninstallPc();
  PcMachine& machine = CurrentPc().machine;
  machine = PcMachine{};
  machine.backend = std::move(setup.backend);
  for (int i = 0; i < 3; ++i) {
    machine.ports[i] = std::move(setup.ports[i]);
    machine.portBase[i] = machine.ports[i] ? setup.portBase[i] : 0;
    machine.writesQueued[i] = machine.ports[i] && setup.writesQueued[i];
  }
}

void UninstallPc() {
  // The ports go before the backend: a real port is released while the terminal is still
  // ours, then the terminal is restored.
  PcMachine& machine = CurrentPc().machine;
  for (auto& port : machine.ports) port.reset();
  machine.portBase = {};
  machine.writesQueued = {};
  machine.backend.reset();
}

void ReleasePortsBut(uint16_t base) {
  PcMachine& machine = CurrentPc().machine;
  for (int i = 0; i < 3; ++i)
    if (machine.portBase[i] != base) machine.ports[i].reset();
}

bool PcInstalled() { return CurrentPc().machine.backend != nullptr; }

Backend& CurrentBackend() {
  static IdleBackend idle;
  const PcMachine& machine = CurrentPc().machine;
  return machine.backend ? *machine.backend : idle;
}

ParallelPortRegisters* InstalledPort(int index) {
  return index >= 0 && index < 3 ? CurrentPc().machine.ports[index].get() : nullptr;
}

uint16_t InstalledPortBase(int index) {
  return index >= 0 && index < 3 ? CurrentPc().machine.portBase[index] : 0;
}

bool PortWritesQueued(uint16_t base) {
  const PcMachine& machine = CurrentPc().machine;
  for (int i = 0; i < 3; ++i)
    if (base != 0 && machine.portBase[i] == base && machine.writesQueued[i]) return true;
  return false;
}

#include "sim/simulated_pc.h"

#include <cstdio>
#include <utility>

#include "sim/chip_file.h"
#include "sim/simulated_adapter.h"
#include "sim/status_pins.h"

namespace {

constexpr std::array<uint16_t, 3> SimulatedPortBases = {0x0378, 0x0278, 0x03BC};

// The port the adapter is plugged into: every register access reaches the adapter.
class AdapterPort : public ParallelPortRegisters {
 public:
  explicit AdapterPort(std::shared_ptr<SimulatedAdapter> adapter)
      : adapter_(std::move(adapter)) {}
  void WriteData(uint8_t value) override { adapter_->WriteData(value); }
  void WriteControl(uint8_t value) override { adapter_->WriteControl(value); }
  uint8_t ReadStatus() override { return adapter_->ReadStatus(); }

 private:
  std::shared_ptr<SimulatedAdapter> adapter_;
};

// A port with nothing plugged in: what is written goes nowhere, the status pins float high.
class BarePort : public ParallelPortRegisters {
 public:
  void WriteData(uint8_t) override {}
  void WriteControl(uint8_t) override {}
  uint8_t ReadStatus() override { return UndrivenStatus; }
};

bool CheckOptions(const SimOptions& options, std::string& error) {
  if (options.ports < 1 || options.ports > 3) {
    error = "the simulated PC lists 1 to 3 parallel ports, not " + std::to_string(options.ports);
    return false;
  }
  if (options.adapterPort < 0 || options.adapterPort > options.ports) {
    error = "the simulated adapter cannot be on LPT" + std::to_string(options.adapterPort) +
            " with " + std::to_string(options.ports) + " port(s) listed";
    return false;
  }
  std::array<bool, 3> taken{};
  if (options.adapterPort != 0) taken[options.adapterPort - 1] = true;
  for (const AdapterPlace& place : options.moreAdapters) {
    if (options.adapterPort == 0 || place.port < 1 || place.port > options.ports ||
        taken[place.port - 1]) {
      error = "a further simulated adapter cannot be on LPT" + std::to_string(place.port) +
              " with " + std::to_string(options.ports) + " port(s) listed";
      return false;
    }
    taken[place.port - 1] = true;
  }
  return true;
}

bool ApplyWeakBytes(const std::vector<WeakByte>& weak, SimulatedChip& chip, std::string& error) {
  for (const WeakByte& byte : weak) {
    // The address indexes pulseNeed unchecked below, so it must pass here: on a 1024-byte chip
    // 3FFh is the last one accepted. An address given twice keeps its last pulse count.
    if (byte.address >= chip.memory.size() || byte.pulses < 0) {
      char text[96];
      std::snprintf(text, sizeof text, "--sim-weak %X:%d: the chip holds only %zu bytes",
                    unsigned{byte.address}, byte.pulses, chip.memory.size());
      error = text;
      return false;
    }
    chip.pulseNeed[byte.address] = byte.pulses;
  }
  return true;
}

bool ApplyDriftingBytes(const std::vector<uint16_t>& drift, SimulatedChip& chip,
                        std::string& error) {
  for (const uint16_t address : drift) {
    if (address >= chip.memory.size()) {
      char text[96];
      std::snprintf(text, sizeof text, "--sim-drift %X: the chip holds only %zu bytes",
                    unsigned{address}, chip.memory.size());
      error = text;
      return false;
    }
    chip.drifts[address] = true;
  }
  return true;
}

// The chip for one socket: its file's image (blank without one) with the weak and drifting
// bytes the options name.
bool MakeSocketChip(const SimOptions& options, const std::string& chipFile, SimulatedChip& chip,
                    std::string& error) {
  ChipImage image;
  if (chipFile.empty()) {
    image.memory.assign(Z86E08Size, BlankByte);
  } else if (!CheckChipFileFolder(chipFile, error) || !ReadChipFile(chipFile, image, error)) {
    return false;
  }
  chip = MakeChip(std::move(image.memory), image.protect, image.lowNoise);
  return ApplyWeakBytes(options.weak, chip, error) &&
         ApplyDriftingBytes(options.drift, chip, error);
}

}  // namespace

bool BuildSimulatedPc(const SimOptions& options, SimulatedPc& pc, std::string& error) {
  pc = SimulatedPc{};
  if (!CheckOptions(options, error)) return false;

  std::array<const std::string*, 3> chipFiles{};  // the socket of each LPT with an adapter
  if (options.adapterPort != 0) chipFiles[options.adapterPort - 1] = &options.chipFile;
  for (const AdapterPlace& place : options.moreAdapters) chipFiles[place.port - 1] = &place.chipFile;
  for (int i = 0; i < options.ports; ++i) {
    pc.portBase[i] = SimulatedPortBases[i];
    if (chipFiles[i] == nullptr) {
      pc.ports[i] = std::make_unique<BarePort>();
      continue;
    }
    SimulatedChip chip;
    if (!MakeSocketChip(options, *chipFiles[i], chip, error)) {
      pc = SimulatedPc{};  // no adapter left to write a chip back
      return false;
    }
    pc.adapters[i] = std::make_shared<SimulatedAdapter>(std::move(chip), *chipFiles[i]);
    pc.adapters[i]->SetLateIdentifications(options.lateIdentifications);
    pc.ports[i] = std::make_unique<AdapterPort>(pc.adapters[i]);
    if (i + 1 == options.adapterPort) pc.adapter = pc.adapters[i];
  }
  return true;
}

bool WriteBackChip(const SimulatedAdapter& adapter, std::string& error) {
  // Having no file to write counts as success.
  if (adapter.ChipFile().empty()) return true;
  const SimulatedChip& chip = adapter.Chip();
  return WriteChipFile(adapter.ChipFile(), {chip.memory, chip.protect, chip.lowNoise}, error);
}

int FaultCount(const SimulatedAdapter& adapter) {
  return static_cast<int>(adapter.Faults().size());
}

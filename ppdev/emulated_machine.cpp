#include "ppdev/emulated_machine.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

#include "platform/pc/timing.h"
#include "ppdev/device_trace.h"
#include "ppdev/ppdev_device.h"
#include "ppdev/shared_machine.h"
#include "platform/pc/trace.h"
#include "ppdev/device_vcd.h"
#include "sim/simulated_adapter.h"

namespace {

struct MachineState {
  std::unique_ptr<EmulatedMachine> machine;
  pid_t owner = 0;  // the process that built it; a forked child never writes the chip back
};
MachineState state;

// The whole text must be a number in the given base: "3x", a sign, an empty text or an overflowing
// value fails. Base 16 takes no prefix, so "378" is read and "0x378" is refused. Since signs are
// refused, a value read here is not negative.
bool ParseNumber(std::string_view text, int base, long& value) {
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return result == std::errc{} && end == text.data() + text.size();
}

// Ends with _exit, so exit handlers do not run and no chip file is written back.
[[noreturn]] void Refuse(const std::string& message, int status) {
  std::fprintf(stderr, "libz8ppdev: %s\n", message.c_str());
  std::fflush(stderr);
  _exit(status);
}

// An empty text gives no parts, and a separator at the end adds none: "a,b," gives two. An empty
// part in the middle is kept, as in "a,,b", and the callers have to deal with it.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// The chip goes back to its file when the process that used it ends, as --sim does; with a
// shared machine the chip as the machine has it now.
void FinishMachine() {
  if (!state.machine || state.owner != getpid()) return;
  SimulatedPc& pc = state.machine->pc;
  if (MachineShared()) DropFilesOfThisProcess();
  int faults = 0;
  for (const auto& adapter : pc.adapters) {
    if (!adapter) continue;
    std::string error;
    {
      const MachineHold hold;
      if (!WriteBackChip(*adapter, error)) std::fprintf(stderr, "libz8ppdev: %s\n", error.c_str());
    }
    faults += FaultCount(*adapter);
  }
  if (faults != 0)
    std::fprintf(stderr, "libz8ppdev: the simulator saw %d electrical fault%s\n", faults,
                 faults == 1 ? "" : "s");
  CloseDeviceTrace();
  CloseDeviceVcd();
}

void TraceAccess(const char* direction, int port, int offset, uint8_t value) {
  if (!DeviceTraceEnabled()) return;
  // Holds for example "out 037A 0C": a write of 0Ch at offset 2 of a port based at 0378h.
  char line[24];
  std::snprintf(line, sizeof line, "%s %04X %02X", direction,
                unsigned{Machine().bases[port]} + offset, unsigned{value});
  DeviceTraceLine(line);
}

bool ParseBases(const std::string& value, std::array<uint16_t, EmulatedPortLimit>& bases) {
  const std::vector<std::string> parts = Split(value, ',');
  if (parts.empty() || parts.size() > bases.size()) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    long base = 0;
    // The upper limit keeps the four addresses from the base on within 16 bits: FFFCh + 3 is
    // FFFFh.
    if (!ParseNumber(parts[i], 16, base) || base == 0 || base > 0xFFFC) return false;
    bases[i] = static_cast<uint16_t>(base);
  }
  return true;
}

// --sim-adapter's value: one port 0 to 3, or a list of different ports 1 to 3.
bool ParseAdapterPorts(const std::string& value, std::vector<int>& ports) {
  ports.clear();
  const std::vector<std::string> parts = Split(value, ',');
  if (parts.empty() || parts.size() > EmulatedPortLimit || value.back() == ',') return false;
  for (const std::string& part : parts) {
    long port = 0;
    const long lowest = parts.size() == 1 ? 0 : 1;
    if (!ParseNumber(part, 10, port) || port < lowest || port > 3) return false;
    if (std::find(ports.begin(), ports.end(), port) != ports.end()) return false;
    ports.push_back(static_cast<int>(port));
  }
  return true;
}

// The adapters on their ports, chip k in adapter k's socket. One adapter takes --sim-chip's
// value whole, as a file name; several take a list of the same length.
bool PlaceAdapters(const std::vector<int>& ports, const std::string& chips, SimOptions& options,
                   std::string& error) {
  options.adapterPort = ports.front();
  options.moreAdapters.clear();
  if (ports.size() == 1) {
    options.chipFile = chips;
    return true;
  }
  std::vector<std::string> files(ports.size());
  if (!chips.empty()) {
    files = Split(chips, ',');
    if (chips.back() == ',') files.push_back({});
    if (files.size() != ports.size() ||
        std::find(files.begin(), files.end(), std::string()) != files.end()) {
      error = "--sim-chip: " + std::to_string(ports.size()) +
              " adapters take a list of as many chip files (a.bin,b.bin), not \"" + chips + "\"";
      return false;
    }
  }
  options.chipFile = files.front();
  for (size_t k = 1; k < ports.size(); ++k) options.moreAdapters.push_back({ports[k], files[k]});
  return true;
}

}  // namespace

// The simulator's clock and fault trace, inside this library: real time (the emulated chip
// lives in the real world), one clock for every process of the machine, and the device trace.
Microseconds Now() {
  return std::chrono::duration_cast<Microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}
bool TraceEnabled() { return DeviceTraceEnabled(); }
void TraceLine(std::string_view line) { DeviceTraceLine(line); }

bool ParseSimVariable(const std::string& text, SimOptions& options, EmulatedMachine& machine,
                      std::string& error) {
  options = SimOptions{};
  machine.bases = EmulatedPortBases;
  machine.usb = {};
  std::vector<long> usbPorts;
  std::vector<int> adapterPorts = {1};
  std::string chips;
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& option = words[i];
    if (i + 1 == words.size()) {
      error = option + ": a value is missing";
      return false;
    }
    const std::string& value = words[++i];
    long number = 0;
    if (option == "--sim-ports") {
      if (!ParseNumber(value, 10, number) || number < 0 || number > 3) {
        error = option + ": bad value \"" + value + "\"";
        return false;
      }
      options.ports = static_cast<int>(number);
    } else if (option == "--sim-adapter") {
      if (!ParseAdapterPorts(value, adapterPorts)) {
        error = option + ": bad value \"" + value + "\" (a port 0 to 3, or a list of "
                "different ports 1 to 3: 1,2)";
        return false;
      }
    } else if (option == "--sim-usb") {
      if (!ParseNumber(value, 10, number) || number < 1 || number > 3) {
        error = option + ": bad value \"" + value + "\"";
        return false;
      }
      usbPorts.push_back(number);
    } else if (option == "--sim-bases") {
      if (!ParseBases(value, machine.bases)) {
        error = option + ": bad value \"" + value + "\"";
        return false;
      }
    } else if (option == "--sim-chip") {
      chips = value;
    } else if (option == "--sim-weak") {
      const size_t colon = value.find(':');
      long pulses = 0;
      if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 16, number) ||
          number > 0x7FF || !ParseNumber(value.substr(colon + 1), 10, pulses) || pulses > 1000000) {
        error = option + ": bad value \"" + value + "\"";
        return false;
      }
      options.weak.push_back({static_cast<uint16_t>(number), static_cast<int>(pulses)});
    } else {
      error = "unknown option \"" + option + "\"";
      return false;
    }
  }
  // No port at all (the parport drivers not loaded) has no adapter either.
  if (options.ports == 0 && std::string(" " + text + " ").find(" --sim-adapter ") == std::string::npos)
    adapterPorts = {0};
  if (!PlaceAdapters(adapterPorts, chips, options, error)) return false;
  for (const long port : usbPorts) {
    if (port > options.ports) {
      error = "--sim-usb " + std::to_string(port) + ": only " + std::to_string(options.ports) +
              " port(s) listed";
      return false;
    }
    machine.usb[static_cast<size_t>(port - 1)] = true;
  }
  for (const int port : adapterPorts) {
    if (port > options.ports) {
      error = "--sim-adapter " + std::to_string(port) + ": only " +
              std::to_string(options.ports) + " port(s) listed";
      return false;
    }
  }
  return true;
}

bool ParseFaultVariable(const std::string& text, int portCount,
                        std::array<PortFaults, EmulatedPortLimit>& faults, std::string& error) {
  faults = {};
  for (const std::string& item : Split(text, ',')) {
    if (item.empty()) continue;
    const std::vector<std::string> fields = Split(item, ':');
    long port = 0;
    long count = 0;
    const bool counted =
        fields.size() == 3 && (fields[0] == "vanish" || fields[0] == "held" || fields[0] == "eio");
    const bool known = (fields.size() == 2 && (fields[0] == "eacces" || fields[0] == "shared" ||
                                               fields[0] == "lp")) ||
                       counted;
    if (!known || !ParseNumber(fields[1], 10, port) ||
        (counted && (!ParseNumber(fields[2], 10, count) || count < 1 || count > 100000000))) {
      error = "\"" + item + "\": expected eacces:N, shared:N, lp:N, held:N:SECONDS, vanish:N:K or eio:N:K";
      return false;
    }
    if (port < 1 || port > portCount) {
      error = "\"" + item + "\": ports are numbered 1 to " + std::to_string(portCount) +
              " (port 1 is /dev/parport0)";
      return false;
    }
    PortFaults& fault = faults[port - 1];
    if (fields[0] == "eacces") fault.refuseOpen = true;
    if (fields[0] == "shared") fault.sharedByOther = true;
    if (fields[0] == "lp") fault.printerDriver = true;
    if (fields[0] == "vanish") fault.vanishAt = count;
    if (fields[0] == "held") fault.heldSeconds = count;
    if (fields[0] == "eio") fault.failStatusRead = count;
  }
  return true;
}

bool MachineBuilt() { return state.machine != nullptr; }

EmulatedMachine& Machine() {
  if (state.machine) return *state.machine;
  static const bool forksNoted = pthread_atfork(nullptr, nullptr, NoteForkedCopies) == 0;
  (void)forksNoted;
  auto machine = std::make_unique<EmulatedMachine>();
  std::string error;
  SimOptions options;
  const char* simVariable = std::getenv("Z8PPDEV_SIM");
  std::string sim = simVariable != nullptr ? simVariable : "";
  const char* shared = std::getenv("Z8PPDEV_STATE");
  const bool sharing = shared != nullptr && *shared != '\0';
  // A shared machine was made from the first process's Z8PPDEV_SIM; this one's must agree.
  if (sharing) AttachSharedMachine(shared, sim);
  if (!ParseSimVariable(sim, options, *machine, error)) Refuse("Z8PPDEV_SIM: " + error, 2);
  const char* fault = std::getenv("Z8PPDEV_FAULT");
  if (!ParseFaultVariable(fault != nullptr ? fault : "", options.ports, machine->faults, error))
    Refuse("Z8PPDEV_FAULT: " + error, 2);
  if (options.ports > 0 && !BuildSimulatedPc(options, machine->pc, error))
    Refuse("Z8PPDEV_SIM: " + error, 1);
  machine->portCount = options.ports;
  for (PortFaults& port : machine->faults)
    port.heldUntil = Now() + std::chrono::seconds(port.heldSeconds);
  if (const char* trace = std::getenv("Z8PPDEV_TRACE"); trace != nullptr && *trace != '\0')
    OpenDeviceTrace(trace, sharing);
  for (int port = 0; port < EmulatedPortLimit; ++port) {
    if (!machine->pc.adapters[port]) continue;
    machine->pc.adapters[port]->SetClock(&Now);
    AdoptAdapter(port, *machine->pc.adapters[port]);
  }
  if (!OpenDeviceVcd()) Refuse(std::string("Z8PPDEV_VCD: cannot create ") + std::getenv("Z8PPDEV_VCD"), 2);
  state.owner = getpid();
  state.machine = std::move(machine);
  std::atexit(FinishMachine);
  return *state.machine;
}

void TraceRegisterWrite(int port, int offset, uint8_t value) {
  TraceAccess("out", port, offset, value);
  DeviceVcdAccess(port, offset, value);
}
void TraceRegisterRead(int port, int offset, uint8_t value) {
  TraceAccess("in", port, offset, value);
  DeviceVcdAccess(port, offset, value);
}

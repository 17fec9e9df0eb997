#include "launch/check_ports.h"

#include <cstdio>

#include "adapter/adapter.h"
#include "adapter/emergency_stop.h"
#include "adapter/identification.h"
#include "adapter/latches.h"
#include "adapter/lines.h"
#include "app/program_state.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/program_end.h"

namespace {

std::string Hex4(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%04lX", value);
  return text;
}

// The adapter's answer on the port at `base`: as start-up finds it, then parked as Quit
// leaves it. A port that stops answering ends the check of that port with its reason.
std::string TryAdapter(Adapter& adapter, uint16_t base, bool& answered, bool& stopped) {
  std::string read;
  try {
    SelectPort(adapter, base);
    AdapterStartup(adapter);
    // Stopped or crashed from here on, the port's adapter is parked as in the full screen.
    ArmAdapterStops(adapter);
    answered = ReadAdapterId(adapter, read);
    AdapterShutdown(adapter);
  } catch (const ProgramEnded&) {
    answered = false;
    stopped = true;
    return "stopped answering: " + FatalMessage();
  }
  return answered ? "answered " + read : "no answer (read " + read + ", expected " +
                                             std::string(ExpectedAdapterId) + ")";
}

}  // namespace

int CheckPorts(Adapter& adapterTried, const std::vector<PortToCheck>& ports,
               const std::string& none, std::ostream& out) {
  if (ports.empty()) {
    out << none << '\n';
    return 1;
  }
  bool anyAnswered = false;
  bool anyStopped = false;
  std::vector<std::string> adapters;  // the ports where an adapter answered, as named below
  for (const PortToCheck& port : ports) {
    out << "LPT" << port.lpt << ' ' << port.name;
    if (!port.deviceFile.empty()) out << ' ' << port.deviceFile;
    out << " base " << (port.base != 0 ? Hex4(port.base) : "unknown") << ": ";
    if (!port.opened) {
      out << "open and claim: refused (" << port.problem << "); adapter: not tried\n";
      continue;
    }
    bool answered = false;
    const std::string adapter =
        TryAdapter(adapterTried, static_cast<uint16_t>(port.base), answered, anyStopped);
    anyAnswered = anyAnswered || answered;
    if (answered)
      adapters.push_back("LPT" + std::to_string(port.lpt) +
                         (port.deviceFile.empty() ? "" : " " + port.deviceFile));
    out << "open and claim: ok; adapter: " << adapter;
    if (port.usb)
      out << "; USB port: writes queued, no pulse width at the pins known, programming refused";
    out << '\n';
  }
  // Several adapters, as on a production line: which port has which, for the command each
  // one's line runs.
  if (adapters.size() > 1) {
    out << adapters.size() << " adapters:";
    for (size_t k = 0; k < adapters.size(); ++k)
      out << (k == 0 ? " " : ", ") << "adapter " << k + 1 << " on " << adapters[k];
    out << "; a line runs one command per adapter, each with its own --port\n";
  }
  if (anyStopped) return PortStoppedStatus;
  return anyAnswered ? 0 : 1;
}

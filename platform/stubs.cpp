// Temporary stand-ins until the platform entry, the shell, the simulator, the real ports
// and the terminal land.
#include "platform/entry.h"
#include "platform/ports/real_ports.h"
#include "platform/shell.h"
#include "platform/terminal/terminal_backend.h"
#include "sim/simulated_pc.h"
int RunPlatform(int, char**, void (*program)()) { program(); return 0; }
void RunUserShell(bool) {}
bool BuildSimulatedPc(const SimOptions&, SimulatedPc&, std::string&) { return true; }
bool WriteBackChip(const SimulatedAdapter&, std::string&) { return true; }
int FaultCount(const SimulatedAdapter&) { return 0; }
RealPorts OpenRealPorts() { return {}; }
std::unique_ptr<Backend> OpenTerminalBackend(std::string& error) { error = "no terminal yet"; return nullptr; }

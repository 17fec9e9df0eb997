// Temporary stand-ins until the platform entry, the shell, the simulator, the real ports
// and the terminal land.
#include "platform/ports/real_ports.h"
#include "sim/simulated_pc.h"
bool BuildSimulatedPc(const SimOptions&, SimulatedPc&, std::string&) { return true; }
bool WriteBackChip(const SimulatedAdapter&, std::string&) { return true; }
int FaultCount(const SimulatedAdapter&) { return 0; }
RealPorts OpenRealPorts() { return {}; }

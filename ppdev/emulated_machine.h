// The emulated machine behind the preload library: what Z8PPDEV_SIM, Z8PPDEV_FAULT and
// Z8PPDEV_TRACE ask for, read once on first use, and the simulated hardware on each port.
// Ports are numbered 0 to 2 here (/dev/parportN); the variables number them 1 to 3, as
// --sim-adapter numbers LPT1 to LPT3. Z8PPDEV_SIM also takes --sim-ports 0: a machine whose
// parport drivers are not loaded, with no port and no /proc tree, and --sim-bases B1,B2,B3:
// the ports' base addresses (hexadecimal) as a card that is no legacy port presents them,
// and --sim-usb N: port N (1 to 3) is provided by a USB adapter as the kernel shows a uss720
// port (base 0 in base-addr, ppdev's class device under a USB interface), whose writes a
// real kernel queues. --sim-adapter takes a list too, one port per adapter (--sim-adapter
// 1,2), and --sim-chip then a list of as many chip files (a.bin,b.bin), chip k in adapter k's
// socket: a line of several adapters on one machine.
// With Z8PPDEV_STATE the machine is one for every process (ppdev/shared_machine.h).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulated_pc.h"

inline constexpr int EmulatedPortLimit = 3;
inline constexpr std::array<uint16_t, EmulatedPortLimit> EmulatedPortBases = {0x0378, 0x0278,
                                                                              0x03BC};

struct PortFaults {
  bool refuseOpen = false;     // eacces
  bool sharedByOther = false;  // shared: another driver has it registered, idle, not exclusively
  bool printerDriver = false;  // lp: the printer driver has it registered and claimed (printing)
                               // for the whole run: it never lets go
  long vanishAt = 0;           // vanish: from this ioctl (counted from 1) on the port is dead
  long failStatusRead = 0;     // eio: this status read (counted from 1) answers EIO, once
  long heldSeconds = 0;        // held: another ppdev user has it registered and claimed this
  Microseconds heldUntil{0};   // long from the process's start, then closes it (on Now())
};

struct EmulatedMachine {
  int portCount = 1;
  std::array<uint16_t, EmulatedPortLimit> bases = EmulatedPortBases;
  std::array<bool, EmulatedPortLimit> usb{};
  SimulatedPc pc;                                   // ports[i] is /dev/parport(i)
  std::array<PortFaults, EmulatedPortLimit> faults{};
};

// The machine, built from the variables on the first call. A bad variable ends the process
// with a message on standard error (status 2; 1 for a chip file that cannot be used).
EmulatedMachine& Machine();
bool MachineBuilt();

// Parsers for the two variables, exposed for their own sake: false with `error` set.
bool ParseSimVariable(const std::string& text, SimOptions& options, EmulatedMachine& machine,
                      std::string& error);
bool ParseFaultVariable(const std::string& text, int portCount,
                        std::array<PortFaults, EmulatedPortLimit>& faults, std::string& error);

// The device trace (Z8PPDEV_TRACE): register accesses as the port hardware saw them.
void TraceRegisterWrite(int port, int offset, uint8_t value);
void TraceRegisterRead(int port, int offset, uint8_t value);

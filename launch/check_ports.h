// z8prog --check-ports: for each port the system lists (or the simulated PC has), whether
// this user may open and claim it and whether the adapter answers its identification there.
// Nothing is programmed: each port gets the start-up sequence, the identification and the
// parking that Quit leaves. One line a port on standard output, fit for a bug report; where
// adapters answered on several ports, a line after them says which port has which.
#pragma once
#include <ostream>
#include <string>
#include <vector>

struct Adapter;

struct PortToCheck {
  int lpt = 0;             // 1 to 3
  std::string name;        // "parport0", or "simulated"
  std::string deviceFile;  // empty for a simulated port
  unsigned long base = 0;
  bool opened = false;     // installed as LPT`lpt` of the PC
  std::string problem;     // why it could not be opened or claimed
  bool usb = false;        // provided by a USB adapter: writes queued, programming refused
};

// Runs the check on the installed PC; `none` is said when there is no port at all.
// 0 when the adapter answered on some port, 1 when it answered on none, 5 when a port
// stopped answering during its check.
// The ports are tried through `adapterTried`.
int CheckPorts(Adapter& adapterTried, const std::vector<PortToCheck>& ports,
               const std::string& none, std::ostream& out);

// The PC of a run as one object: its machine (backend and ports, plugged in by InstallPc),
// what its BIOS, console and video memory keep, the port registers' shadows, the trace, the
// pin recording, the screen snapshots and the stop state. The start-up code builds one for
// each run: a new Pc is a freshly started PC with nothing open. The platform's procedures
// (console, ports, waits, ...) work on the one that runs, as the program's calls reached the
// one machine it ran on.
#pragma once
#include <memory>

struct PcParts;

class Pc {
 public:
  // Runs from now on, in place of the PC that ran before.
  Pc();
  // Takes down what is still installed or open (ports before the backend, then the trace,
  // the pin recording and the snapshots, their failures unseen); the PC before it runs again.
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

 private:
  std::unique_ptr<PcParts> parts_;
  PcParts* before_;
};

// The seams under the platform: a backend provides the keyboard, the display, time and the
// shell; each listed parallel port is a set of registers. The ncurses terminal, the
// headless runner, libieee1284 ports, the simulator and tests all plug in here.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/pc/timing.h"

class Backend {
 public:
  virtual ~Backend() = default;
  // Brings the display up to date, then returns the next key byte. Throws ProgramEnded
  // when the keys are used up (headless run).
  virtual uint8_t ReadKeyByte() = 0;
  virtual void Wait(uint16_t milliseconds) = 0;  // never 0
  virtual Microseconds Now() = 0;
  virtual void Bell() = 0;
  // Runs the user's command interpreter with the terminal handed over; returns when it ends.
  virtual void RunShell() = 0;
  // Whether the screen is drawn on the terminal that standard error writes to: a line said
  // there while the run goes on would break into the screen.
  virtual bool ScreenOnStandardError() const { return false; }
};

// The register tier of one parallel port: what a write to the data or control register and
// a read of the status register do on the wire. Values are the PC register values (status
// bit 7 and control bits 0, 1 and 3 already inverted as on a PC port).
class ParallelPortRegisters {
 public:
  virtual ~ParallelPortRegisters() = default;
  virtual void WriteData(uint8_t value) = 0;
  virtual void WriteControl(uint8_t value) = 0;
  virtual uint8_t ReadStatus() = 0;
  // At the end of a chip sequence: whether the writes so far reached the port. A real port
  // that was removed meanwhile ends the program (status 5), so that a sequence that only
  // wrote (parking after an option pulse) is not taken for done.
  virtual void ConfirmWrites() {}
};

// The PC a run uses. Ports are LPT1..LPT3; a null port is absent (its base is 0).
struct PcSetup {
  std::unique_ptr<Backend> backend;
  std::array<std::unique_ptr<ParallelPortRegisters>, 3> ports;
  std::array<uint16_t, 3> portBase{};
  // Ports whose writes are queued (a USB adapter): the call returns before the pin changes,
  // so no pulse width at the pins is known. Programming is refused on them.
  std::array<bool, 3> writesQueued{};
};

// Installs the PC: console reset, video memory cleared to blanks in 07h, cursor type 6-7.
void InstallPc(PcSetup setup);
Backend& CurrentBackend();

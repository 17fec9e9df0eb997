// The machine's real parallel ports through libieee1284 (the kernel's ppdev; no root needed).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/backend.h"

// One port the system lists, as the library found it.
struct RealPortInfo {
  std::string name;        // the kernel's name, "parport0"
  std::string deviceFile;  // its ppdev file, /dev/parportN (present or not)
  unsigned long base = 0;  // I/O base (made up when unknown, for an opened port)
  int lpt = 0;             // the LPT (1 to 3) it is: parportN is LPT(N+1)
  bool opened = false;     // opened and claimed
  bool usb = false;        // provided by a USB adapter: its writes are queued
  std::string problem;     // why it could not be opened or claimed
};

// Ports the library only guesses at legacy addresses, without the system listing them, are
// never opened: nothing is written to an I/O address that is not a listed parallel port.
struct RealPorts {
  std::array<std::unique_ptr<ParallelPortRegisters>, 3> ports;  // LPT1..3: parport0..2
  std::array<uint16_t, 3> portBase{};  // base address, or a distinct made-up one when unknown
  std::vector<std::string> problems;   // ports that could not be opened or claimed, and why;
                                       // or that the system lists none
  std::vector<RealPortInfo> listed;    // every listed port, in the system's order
  std::array<std::string, 3> files;    // each opened or refused port's device file ("" for
                                       // one not listed or not chosen)
  std::array<std::string, 3> listedFiles;  // each listed port's device file, chosen or not
  std::array<bool, 3> usb{};           // each LPT provided by a USB adapter
  std::array<int, 3> portFiles{-1, -1, -1};  // each opened port's ppdev file (its guardian's)
  bool held = false;  // the ports could not be looked at: a claim would have waited for a
                      // port's holder (the reason is in `problems`)
};

// Which of the system's ports a run opens and claims: all of them (the full screen), or
// only one, by its LPT index (0 to 2: parport0 to parport2) or by its device file.
struct PortChoice {
  int onlyIndex = -1;
  std::string onlyFile;
};

RealPorts OpenRealPorts(const PortChoice& choice = {});

// Whether the kernel's port `number` (parportN) is provided by a USB adapter, as the kernel
// shows it: the port's base is 0 (a USB adapter's driver has no I/O base), or ppdev's class
// device of the port sits under a USB device. Such a port queues its writes: the call
// returns before the pin changes, so no pulse width at the pins is known.
bool UsbPort(int number);
// What is said of such a port at start-up and in the port check.
std::string UsbPortText(const std::string& name);

// The processes other than this one that hold `deviceFile` open, as far as this user may
// see them.
struct PortHolder {
  std::string pid;
  std::string name;  // its command name, "" when unknown
};
std::vector<PortHolder> PortHolderList(const std::string& deviceFile);
// The same as "process PID (NAME)", comma-separated; empty when none is found.
std::string PortHolders(const std::string& deviceFile);

// Gives each port marked in `unknown` a made-up base: non-zero, and clear of the three
// registers of every other port.
void AssignMadeUpBases(std::array<uint16_t, 3>& bases, const std::array<bool, 3>& unknown);

// Why a port could not be opened or claimed: `code` is libieee1284's error (E1284_SYS carries
// `systemError`), `accessDenied` whether the system refuses this user the device file
// `deviceFile` (empty when the port has none). When the user lacks the right, the text says
// so and how to get it: membership of `group`, the device file's owning group.
std::string OpenFailureText(int code, int systemError, bool accessDenied,
                            const std::string& deviceFile, const std::string& group);

// The machine's real parallel ports through libieee1284 (the kernel's ppdev; no root needed).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

struct RealPorts {
  std::array<std::unique_ptr<ParallelPortRegisters>, 3> ports;  // LPT1..3 in the system's order
  std::array<uint16_t, 3> portBase{};  // base address, or a distinct made-up one when unknown
  std::vector<std::string> problems;   // ports that could not be opened or claimed, and why
};

RealPorts OpenRealPorts();

// Gives each port marked in `unknown` a made-up base: non-zero, and clear of the three
// registers of every other port.
void AssignMadeUpBases(std::array<uint16_t, 3>& bases, const std::array<bool, 3>& unknown);

// Why a port could not be opened or claimed: `code` is libieee1284's error (E1284_SYS carries
// `systemError`), `accessDenied` whether the system refuses this user the device file
// `deviceFile` (empty when the port has none). When the user lacks the right, the text says
// so and how to get it: membership of `group`, the device file's owning group.
std::string OpenFailureText(int code, int systemError, bool accessDenied,
                            const std::string& deviceFile, const std::string& group);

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

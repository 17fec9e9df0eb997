// The simulated PC's parallel ports with the simulated adapter and chip in its socket.
// The simulator sees only what the program writes to and reads from the port registers.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/backend.h"

struct WeakByte {
  uint16_t address;
  int pulses;  // program pulses the byte takes before it holds its value; 0: never
};

// An adapter beyond the first, on a port of its own, with the chip in its socket.
struct AdapterPlace {
  int port = 0;                  // LPT 1 to 3
  std::string chipFile;          // as SimOptions::chipFile
};

struct SimOptions {
  int ports = 1;                 // listed parallel ports, 1 to 3
  int adapterPort = 1;           // LPT the adapter is plugged into, 1 to 3; 0: nowhere
  std::string chipFile;          // raw image, 1024 (Z86E04) or 2048 (Z86E08) bytes; empty: none
  std::vector<WeakByte> weak;
  std::vector<uint16_t> drift;   // cells that read FFh again once programmed and left
  int lateIdentifications = 0;   // identifications the adapter lets pass unanswered at first
  std::vector<AdapterPlace> moreAdapters;  // further adapters (a line of several on one PC),
                                           // each on a port no other adapter is on
};

class SimulatedAdapter;  // sim/simulated_adapter.h

struct SimulatedPc {
  std::array<std::unique_ptr<ParallelPortRegisters>, 3> ports;  // LPT1..3, null when absent
  std::array<uint16_t, 3> portBase{};                           // 0378h, 0278h, 03BCh
  std::shared_ptr<SimulatedAdapter> adapter;                    // null with adapterPort 0
  std::array<std::shared_ptr<SimulatedAdapter>, 3> adapters;    // on LPT1..3 (`adapter` too),
                                                                // null where none is plugged
};

// False with `error` set when the PC cannot be built (a chip file of the wrong size).
bool BuildSimulatedPc(const SimOptions& options, SimulatedPc& pc, std::string& error);
// Writes the chip back to its file (with FILE.options) when one was named.
bool WriteBackChip(const SimulatedAdapter& adapter, std::string& error);
int FaultCount(const SimulatedAdapter& adapter);

// Drives a simulated PC's port at register level for the simulator's tests: latch writes by
// the control-register protocol, the two-half data read, and a hand-moved clock.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sim/simulated_adapter.h"
#include "sim/simulated_pc.h"

inline Microseconds simTestNow{0};
inline Microseconds SimTestClock() { return simTestNow; }

// Control codes: latch address on bits 3, 1, 0 with bit 2 clear.
inline constexpr std::array<uint8_t, 6> LatchAddressCodes = {0x03, 0x01, 0x09, 0x0B, 0x02, 0x0A};

struct SimBus {
  SimulatedPc pc;
  SimulatedAdapter* sim = nullptr;
  ParallelPortRegisters* port = nullptr;
  std::array<uint8_t, 6> latch{0, 0xFF, 0x04, 0xAC, 0xFF, 0xFF};  // the test's own record

  explicit SimBus(SimOptions options = {}) {
    std::string error;
    if (!BuildSimulatedPc(options, pc, error) || !pc.adapter) throw std::runtime_error(error);
    sim = pc.adapter.get();
    port = pc.ports[options.adapterPort - 1].get();
    sim->SetClock(&SimTestClock);
    simTestNow = Microseconds{0};
  }

  void Write(int k, uint8_t value) {
    latch[k] = value;
    const uint8_t code = LatchAddressCodes[k];
    port->WriteData(0x00);
    port->WriteControl(0x03);
    port->WriteControl(code);
    port->WriteData(value);
    port->WriteControl(code | 0x04);
    port->WriteControl(code);
    port->WriteControl(0x03);
    port->WriteData(0x00);
  }
  void Set(int k, int bit, bool high) {
    Write(k, static_cast<uint8_t>(high ? latch[k] | (1 << bit) : latch[k] & ~(1 << bit)));
  }
  // Both halves, each status read undoing the port's inversion of bit 7.
  uint8_t ReadByte() {
    port->WriteControl(0x00);
    const uint8_t high = (port->ReadStatus() ^ 0x80) & 0xF0;
    port->WriteControl(0x04);
    const uint8_t low = ((port->ReadStatus() ^ 0x80) & 0xF0) >> 4;
    port->WriteControl(0x03);
    return high | low;
  }
  void Elapse(int64_t microseconds) { simTestNow += Microseconds{microseconds}; }

  // The latch bytes of the resting state: supply off, option and mode lines at 5.
  void Rest() {
    for (int k = 1; k <= 5; ++k) Write(k, latch[k]);
  }
  // Powered at 5, read path on, output enable low, mode 12, option 0: the chip drives.
  void ReadMode() {
    Rest();
    Set(4, 6, false);  // read path on
    Set(1, 1, false);  // supply on
    Set(4, 1, false);  // mode 5 -> 12
    Set(3, 3, false);  // option 5 -> 0
    Set(2, 2, false);  // output enable low
  }
  // Powered at 6, Vpp on at 12, mode 12, option 0, data drive on, output enable high.
  void ProgramMode() {
    Rest();
    Set(4, 7, true);   // supply level 6
    Set(1, 1, false);  // supply on
    Set(4, 1, false);  // mode 12
    Set(3, 3, false);  // option 0
    Set(4, 3, false);  // data drive on
    Set(4, 0, false);  // Vpp on
  }
  void Pulse(int64_t microseconds) {
    Set(1, 2, false);
    Elapse(microseconds);
    Set(1, 2, true);
  }
  void ClearAddress() { Set(2, 1, true); Set(2, 1, false); }
  void Clock(int count) {
    for (int i = 0; i < count; ++i) { Set(2, 0, true); Set(2, 0, false); }
  }
};

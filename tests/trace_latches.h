// Reading a run's trace as latch stores on LPT1 (0378h), to judge how the adapter was left.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

struct LatchStore {
  size_t line;  // index of the trace line with the latch clock's rising edge
  int latch;    // 1 to 5
  int value;
};

// The bytes stored in the latches from trace line `from` on, in order: the data written
// before each rising edge of the latch clock with a latch's address.
inline std::vector<LatchStore> LatchStoresFrom(const std::vector<std::string>& trace,
                                               size_t from = 0) {
  static const char* const risingEdge[] = {"", "out 037A 05", "out 037A 0D", "out 037A 0F",
                                           "out 037A 06", "out 037A 0E"};
  std::vector<LatchStore> stores;
  int data = -1;
  for (size_t i = from; i < trace.size(); ++i) {
    unsigned value = 0;
    if (std::sscanf(trace[i].c_str(), "out 0378 %x", &value) == 1) data = static_cast<int>(value);
    for (int latch = 1; latch <= 5; ++latch)
      if (trace[i] == risingEdge[latch]) stores.push_back({i, latch, data});
  }
  return stores;
}

// The whole trace never switches the programming voltage off inside a pulse (program line
// low) nor the supply off under the programming voltage, and it ends with both off, the
// supply at level 5, the program line high and latch 5 at FFh.
inline ::testing::AssertionResult EndsWithTheAdapterOff(const std::vector<std::string>& trace) {
  std::array<int, 6> latch = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const LatchStore& store : LatchStoresFrom(trace)) {
    const std::array<int, 6> before = latch;
    latch[store.latch] = store.value;
    const bool vppWasOn = (before[4] & 0x01) == 0, vppOn = (latch[4] & 0x01) == 0;
    const bool poweredBefore = (before[1] & 0x02) == 0, powered = (latch[1] & 0x02) == 0;
    if (vppWasOn && !vppOn && (latch[1] & 0x04) == 0)
      return ::testing::AssertionFailure() << "Vpp off inside a pulse, trace line " << store.line;
    if (poweredBefore && !powered && vppOn)
      return ::testing::AssertionFailure() << "supply off under Vpp, trace line " << store.line;
  }
  if ((latch[4] & 0x01) == 0) return ::testing::AssertionFailure() << "Vpp still on";
  if ((latch[1] & 0x02) == 0) return ::testing::AssertionFailure() << "supply still on";
  if ((latch[4] & 0x80) != 0) return ::testing::AssertionFailure() << "supply level 6";
  if ((latch[1] & 0x04) == 0) return ::testing::AssertionFailure() << "program line low";
  if (latch[5] != 0xFF) return ::testing::AssertionFailure() << "latch 5 not FFh";
  return ::testing::AssertionSuccess();
}

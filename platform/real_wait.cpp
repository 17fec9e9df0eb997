#include "platform/real_wait.h"

#include <thread>

namespace {
// A sleep wakes up to some tens of microseconds late; the rest is spun.
constexpr auto kSpinStretch = std::chrono::microseconds(200);
}  // namespace

void WaitUntil(RealClock::time_point deadline) {
  if (deadline - RealClock::now() > kSpinStretch) std::this_thread::sleep_until(deadline - kSpinStretch);
  while (RealClock::now() < deadline) {
  }
}

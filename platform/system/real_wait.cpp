#include "platform/system/real_wait.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

using std::chrono::microseconds;

// The stretch follows the lateness of recent sleeps: a high rank of the last few wake-ups
// plus a margin, between these bounds. Before any wake-up is seen it is the upper bound.
constexpr microseconds MinStretch{10};
constexpr microseconds MaxStretch{200};
constexpr microseconds Margin{5};
constexpr size_t Window = 64;      // wake-ups kept
constexpr size_t RankFromTop = 2;  // the stretch covers all but the latest this many of them

struct WakeUps {
  std::array<microseconds, Window> lateness{};
  size_t count = 0;  // wake-ups seen, up to Window, then it runs on modulo Window
  microseconds stretch = MaxStretch;
};
WakeUps wakeUps;

void NoteLateness(microseconds late) {
  wakeUps.lateness[wakeUps.count % Window] = late;
  ++wakeUps.count;
  if (wakeUps.count % Window != 0) return;
  std::array<microseconds, Window> sorted = wakeUps.lateness;
  std::nth_element(sorted.begin(), sorted.end() - 1 - RankFromTop, sorted.end());
  wakeUps.stretch = std::clamp(sorted[Window - 1 - RankFromTop] + Margin, MinStretch, MaxStretch);
}

// The steady clock is CLOCK_MONOTONIC; a sleep to an absolute point on it cannot be
// stretched by a delay between reading the clock and going to sleep.
void SleepUntil(RealClock::time_point wake) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch());
  timespec at{};
  at.tv_sec = static_cast<time_t>(since.count() / 1'000'000'000);
  at.tv_nsec = static_cast<long>(since.count() % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

void WaitUntil(RealClock::time_point deadline) {
  const microseconds stretch = wakeUps.stretch;
  if (deadline - RealClock::now() > stretch) {
    const RealClock::time_point wake = deadline - stretch;
    SleepUntil(wake);
    NoteLateness(std::chrono::duration_cast<microseconds>(RealClock::now() - wake));
  }
  while (RealClock::now() < deadline) {
  }
}

// Waiting on the real clock: never shorter than asked, without holding a processor busy
// for more than the last fraction of a millisecond.
#pragma once
#include <chrono>

using RealClock = std::chrono::steady_clock;

// Sleeps until shortly before `deadline`, then spins the last stretch, which a sleep
// would overshoot.
void WaitUntil(RealClock::time_point deadline);

// Waiting on the real clock: never shorter than asked, and late by as little as the machine
// allows, without holding a processor busy for more than the last stretch of a wait.
#pragma once
#include <chrono>

using RealClock = std::chrono::steady_clock;

// Sleeps to an absolute point shortly before `deadline`, then spins the rest on the clock.
// How far before: a little more than the sleeps' recent wake-up lateness, so that the wait
// ends on time without spinning longer than needed.
void WaitUntil(RealClock::time_point deadline);

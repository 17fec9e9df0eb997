// Time: millisecond waits and the clock they run on. On a real PC a wait is never
// shorter than asked; in a headless run the clock is virtual and a wait only advances it.
#pragma once
#include <chrono>
#include <cstdint>

using Microseconds = std::chrono::microseconds;

void Delay(uint16_t milliseconds);  // 0 returns at once and is not traced
Microseconds Now();                 // monotonic, from an arbitrary origin

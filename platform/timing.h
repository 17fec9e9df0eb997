// Time: millisecond waits and the clock they run on. On a real PC a wait is never
// shorter than asked; in a headless run the clock is virtual and a wait only advances it.
#pragma once
#include <chrono>
#include <cstdint>

using Microseconds = std::chrono::microseconds;

void Delay(uint16_t milliseconds);  // 0 returns at once and is not traced
Microseconds Now();                 // monotonic, from an arbitrary origin

// A pulse is running on the chip's program line, from the port write that starts it to the
// one that ends it. Meanwhile nothing but the waits themselves may take time: the screen
// is not drawn and the trace is kept in memory, not written out.
void SetPulseRunning(bool running);
bool PulseRunning();

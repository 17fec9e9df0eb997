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

// The bound in microseconds above which a program pulse is long: `standard`, or the whole
// number from 1 to 3600000000 that the environment variable Z8PROG_LONG_PULSE_US gives (the
// tests' seam: their runs whose waits take real time give a generous one, as a busy machine
// stretches a pulse now and then); any other value gives `standard`.
int64_t LongPulseBoundFromEnvironment(int64_t standard);

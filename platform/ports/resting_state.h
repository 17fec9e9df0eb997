// The state a port is left in when the program lets go of it. A port driver's first claim of
// a newly opened port (libieee1284 makes one at every program's start, on /dev/parport0
// whatever port the run uses) writes the control register's initial value 0Ch. Written over
// the adapter's idle code 03h that would raise the latch clock (bit 2) in the same write in
// which the select bits 3, 1, 0 change: the adapter may then store the data lines in a
// latch. A port left at 0Ch takes that write without any change.
#pragma once
#include <cstdint>

#include "platform/pc/backend.h"

// The control register at rest: the latch clock high on select code 100 (bits 3, 1, 0),
// which addresses no latch.
inline constexpr uint8_t RestingControl = 0x0C;

// Takes the control register of `port` from `current` (the value last written to it) to
// RestingControl: the clock lowered first where it is high, the select bits changed with the
// clock low, then the clock raised on the unused code. No write raises the clock while the
// select bits change, and none stores a latch. Nothing is written when the register is at
// rest already. The data register is left as it is. Only port register writes: safe where
// the port itself may be driven (the crash path, another process that parks the adapter).
void LeaveAtRest(ParallelPortRegisters& port, uint8_t current);

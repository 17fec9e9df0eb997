// z8bench --real-path: the real-port path (the system's libieee1284 over the emulated ppdev
// device) beside the simulator's register tier, in one run.
#pragma once

// Runs the measurement; `self` is argv[0]. Without the emulated device preloaded it starts
// itself again with it. The exit status of z8bench.
int RunRealPathBench(const char* self);

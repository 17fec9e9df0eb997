// z8bench --line: the throughput of a production line, N batch processes at once, one per
// adapter of one emulated machine (the real path: the system's libieee1284 over the emulated
// ppdev device with Z8PPDEV_STATE), sharing one serial file and one journal.
#pragma once

// Runs N = 1, 2 and 3 lines of `chips` whole-chip Auto Programs each and prints chips per
// hour against N times one line's rate. The exit status of z8bench: 0 when every chip came
// out right (the 0.9 N aim is reported, not enforced), 1 otherwise.
int RunLineBench(const char* self, int chips);

// The keyboard: one key code at a time. An extended key arrives as 0 followed by its scan
// code on the next call (72 Up, 80 Down, 75 Left, 77 Right, 71 Home, 79 End, 73 PgUp,
// 81 PgDn, 82 Ins, 83 Del, 119 Ctrl-Home, 117 Ctrl-End, 30 Alt-A, 59-68 F1-F10).
// Before it waits, the display is brought up to date with video memory.
#pragma once
#include <cstdint>

uint8_t ReadKey();

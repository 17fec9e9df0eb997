// The device trace (Z8PPDEV_TRACE): what the emulated port hardware saw, one line an event.
// Lines are kept whole: with a shared machine every process appends to one file, each
// process's lines after a line "pid N", and a process's lines reach the file before another
// process may act on the machine. A trace that cannot be written is said on standard error:
// at its first record the run ends there with status 2 (nothing of the program has reached
// the adapter yet); later the lost records are counted and said when the process ends.
#pragma once
#include <string_view>

// Opens FILE: emptied, or appended to when `shared`. A file that cannot be opened ends the
// process with status 2.
void OpenDeviceTrace(const char* path, bool shared);
bool DeviceTraceEnabled();
void DeviceTraceLine(std::string_view line);
// Hands the lines kept so far to the file (each whole); with a shared machine, done before
// the machine is let go.
void FlushDeviceTrace();
// Flushes, closes, and says what was lost, if anything.
void CloseDeviceTrace();

// The line a run stopped by a signal leaves on standard error once the terminal is back:
// the signal, the chip sequence that was running and where, and what that means for the chip.
#pragma once
#include <string>

std::string StopMessage(int signal);
// "SIGINT", "SIGRTMIN+3", or "signal N" for one without a name.
std::string SignalName(int signal);

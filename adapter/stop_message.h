// The line a run stopped by a signal leaves on standard error once the terminal is back:
// the signal, the chip sequence that was running and where, and what that means for the chip.
#pragma once
#include <string>

#include "adapter/activity.h"

// `at`: the sequence that was running when the run ended, and where.
std::string StopMessage(const SequenceActivity& at, int signal);
// The same message for any ending: `cause` ("stopped by SIGKILL") in front, and `voltages`
// saying what became of the voltages ("the programming voltage and supply were switched off").
std::string EndingMessage(const SequenceActivity& at, const std::string& cause,
                          const std::string& voltages);
// The voltages part of the stop message.
inline constexpr const char* VoltagesSwitchedOff = "the programming voltage and supply were switched off";
// "SIGINT", "SIGRTMIN+3", or "signal N" for one without a name.
std::string SignalName(int signal);

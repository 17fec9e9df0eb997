// The right to real-time scheduling that the installed package gives the users of the port.
// The program itself holds no capability. The package puts a small helper beside it,
// libexec/z8prog/z8prog-realtime under the prefix that holds bin/z8prog (root:lp 0754, with
// the file capability cap_sys_nice in its permitted set only; see helper/z8prog_realtime.cpp),
// which schedules the thread that runs it SCHED_FIFO at SequencePriority, with
// SCHED_RESET_ON_FORK, after bounding the process's RLIMIT_RTTIME, and exits. A member of lp
// may run it; anyone else is refused by its file mode.
#pragma once

#include <string>

inline constexpr const char* RealTimeGroup = "lp";  // the group the helper's file belongs to

enum class RealTimeRight {
  None,        // there is no helper beside the program (a source build, say)
  NotInGroup,  // there is one, but this user may not run it: not in RealTimeGroup
  TurnedOff,   // it runs, but holds no capability: the administrator turned the grant off
  Withheld,    // it holds the capability, but the system refused all the same
  Granted,     // the calling thread is SCHED_FIFO at SequencePriority now
};

// Runs the helper for the calling thread and waits for it; what it answered.
RealTimeRight AskRealTimeHelper();

// Where the helper is looked for: beside the running program, as the package installs it.
std::string RealTimeHelperPath();

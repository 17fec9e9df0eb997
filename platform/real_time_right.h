// The right to real-time scheduling that the installed package gives the users of the port.
// The package sets the file capability CAP_SYS_NICE on the program, in its permitted set only
// (`setcap cap_sys_nice=p`): it is never effective by itself. At start, before anything else,
// TakeRealTimeRight keeps it for the members of the group lp and drops it for good for
// everyone else. Kept, it is made effective only for the one call that schedules a chip
// sequence's thread first-in first-out at SequencePriority, and dropped from the effective
// set again at once. Programs the program starts (the shell) get none of it: the inheritable
// and ambient sets stay empty. Root, who needs no such right, is left as it is.
#pragma once

inline constexpr const char* RealTimeGroup = "lp";  // the group the right is kept for

enum class RealTimeRight {
  None,        // the program file carries no such capability (a source build, say)
  NotInGroup,  // it does, but this user is not in RealTimeGroup: dropped at start
  Kept,        // it does, and this user is in RealTimeGroup
};

// At the very start of the program: keeps or drops the capability as above. Idempotent.
void TakeRealTimeRight();
RealTimeRight RealTimeRightTaken();  // None until TakeRealTimeRight has run

// With the capability kept: makes it effective for the calling thread while `apply` runs.
// Otherwise just runs `apply`. Returns what `apply` returned.
int WithRealTimeRight(int (*apply)());

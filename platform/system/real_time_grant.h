// What the real-time helper (helper/z8prog_realtime.cpp) grants a chip sequence's thread, and
// how it answers: shared by the helper and the program that runs it. Constants only, so that
// the helper needs nothing else of the program.
#pragma once

inline constexpr int SequencePriority = 10;  // SCHED_FIFO priority while a sequence runs

// The most processor time a real-time thread may take without once going to sleep, us. A chip
// sequence sleeps in every wait of a millisecond or so, so only a runaway comes near it: at
// the first limit the kernel sends SIGXCPU, which the program takes as a crash (the adapter's
// voltages off from the signal handler), and at the second it kills the process. A lower
// RLIMIT_RTTIME already set is kept.
inline constexpr long RunawaySoftMicroseconds = 100'000;
inline constexpr long RunawayHardMicroseconds = 200'000;

// The helper's exit statuses.
enum HelperStatus : int {
  HelperGranted = 0,       // the thread is SCHED_FIFO at SequencePriority, its process bounded
  HelperBadArguments = 2,  // not exactly one argument, a thread id in decimal
  HelperNotCallers = 3,    // the thread is not one of the calling process's (its parent's)
  HelperNoRight = 4,       // the helper holds no CAP_SYS_NICE: the administrator turned it off
  HelperWithheld = 5,      // the system refused the bound or the policy all the same
};

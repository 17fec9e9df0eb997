// Chip sequences ahead of other work on the machine. While a sequence runs, the program's
// thread sleeps with the least timer slack, so that its waits end on time, and, where the
// system allows it (an RLIMIT_RTPRIO of at least SequencePriority, or CAP_SYS_NICE, which the
// installed package gives the group lp: see real_time_right.h), it is scheduled first-in
// first-out at that modest real-time priority, so that no other work takes the processor
// inside a pulse. At the next key wait it is scheduled as before. Before the first switch the
// process's RLIMIT_RTTIME is set, so that the kernel stops a real-time thread that runs away
// (SIGXCPU after 0.1 s of processor time without a sleep, SIGKILL after 0.2 s); children
// the program starts inherit that limit.
#pragma once
#include <string>

inline constexpr int SequencePriority = 10;  // SCHED_FIFO priority while a sequence runs

// Off: sequences are scheduled like any other work (a run on a virtual clock needs nothing
// more). Precise: the timer slack alone. RealTime: the timer slack and real-time scheduling.
enum class SequenceTiming { Off, Precise, RealTime };
void SetSequenceTiming(SequenceTiming timing);  // Off until set; leaves a running sequence

void BeginChipSequence();  // at the start of every chip sequence; again while one runs: nothing
void EndChipSequence();    // at every key wait, and at the end of the run

bool RealTimeGranted();  // the sequence running now has real-time scheduling
// A chip sequence asked to be scheduled ahead (BeginChipSequence) since the last
// EndChipSequence, whatever the timing grants it: what tests check the sequences ask for.
bool ChipSequenceAsked();
// Why real-time scheduling was refused, and how to allow it; empty while it never was. It is
// asked for once a run: after a refusal, sequences run with the timer slack alone.
const std::string& RealTimeRefusal();
void ResetSequenceTiming();

// For --check-ports: whether this user may have real-time scheduling, found by switching to
// it for a moment; "real-time scheduling: available to this user (...)" or the refusal with
// how to allow it.
std::string RealTimeCheckText();  // Off, nothing refused, any sequence left

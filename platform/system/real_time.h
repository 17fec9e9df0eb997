// Chip sequences ahead of other work on the machine. While a sequence runs, the program's
// thread sleeps with the least timer slack, so that its waits end on time, and, where the
// system allows it, it is scheduled first-in first-out at the modest real-time priority
// SequencePriority, so that no other work takes the processor inside a pulse. The program
// switches by itself where it may (CAP_SYS_NICE in force, as for root, or an RLIMIT_RTPRIO of
// at least SequencePriority); otherwise it asks the installed package's helper
// (real_time_right.h) at the start of each sequence (a thread without the capability may
// leave real-time scheduling but not return to it), until the helper refuses once. Before
// the first switch the process's RLIMIT_RTTIME is bounded (real_time_grant.h), so that the
// kernel stops a real-time thread that runs away. At the next key wait the thread goes back
// to the policy it had, with SCHED_RESET_ON_FORK (the one form the kernel allows without the
// capability), and children it starts are scheduled as ordinary work.
#pragma once
#include <string>

#include "platform/system/real_time_grant.h"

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
// Why real-time scheduling was refused, and how to allow it; empty while it never was. After a
// refusal, or a failure to leave it, no sequence of the run asks again: they run with the
// timer slack alone.
const std::string& RealTimeRefusal();
void ResetSequenceTiming();

// For --check-ports: whether this user may have real-time scheduling, found by switching to
// it for a moment; "real-time scheduling: available to this user (...)" or the refusal with
// how to allow it.
std::string RealTimeCheckText();  // Off, nothing refused, any sequence left

// In a child between fork and exec (async-signal-safe): the RLIMIT_RTTIME the program started
// with, so that the child is not stopped at the chip sequences' bound. Without
// CAP_SYS_RESOURCE the hard limit cannot be raised again: then the soft limit as far as the
// bounded hard limit allows.
void RestoreRealTimeLimitInChild();

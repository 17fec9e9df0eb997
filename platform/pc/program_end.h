// Ending the program from anywhere, as DOS's terminate call did: the platform unwinds to its
// entry, restores the terminal, and exits with `status`.
#pragma once
#include <string_view>

[[noreturn]] void EndProgram(int status);

// What EndProgram throws; only the platform entry (and tests) catch it.
struct ProgramEnded {
  int status;
};

// The adapter's emergency stop: switches the programming voltage and the supply off through
// the normal latch protocol. The program registers it once the adapter is set up; the
// platform runs it before it ends the program on a signal or a fatal error.
void SetEmergencyStop(void (*stop)());

// A fatal platform error (for example a port that stops answering): runs the emergency stop,
// ends the program with `status` and prints `message` on standard error once the terminal
// is restored.
[[noreturn]] void FatalError(std::string_view message, int status = 1);
// The status of a port that stopped answering, in every front end: the port's own problem,
// as one that could not be opened or claimed.
inline constexpr int PortStoppedStatus = 5;

// The crash path's emergency stop (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU and the like):
// run from the signal handler on its own stack, so it must be async-signal-safe: latch
// writes from the shadows through the port tier, nothing that allocates or locks.
void SetCrashStop(void (*stop)());

// Every signal whose default action ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGUSR1, SIGALRM, the real-time signals, ...) only sets a flag. Backends test it where
// they block (key waits) and the platform tests it at every wait of 1 ms or more and at
// every file block read, all points between whole latch writes; HonourStopRequest blocks
// those signals for the rest of the run, runs the emergency stop and ends with status
// 128 + signal.
bool StopRequested();
// For a process that ends with its run (the program's main): the run's end leaves the stop
// signals blocked and caught, so that none that comes after the result changes the status.
void HoldSignalsToTheEnd();
[[noreturn]] void HonourStopRequest();
// Once a command's chip operation is over, its records (the result, the journal line, the
// serial number) are completed whatever comes: from then on a stop request is no longer
// honoured, and HeldStopSignal names the signal that came (0: none, or it was honoured).
void HoldStopRequests();
int HeldStopSignal();
// Whether a stop is asked for that nothing waits on: one not yet honoured, one that came
// once stop requests were held, or a further stop signal since one was honoured. A wait
// whose end is not needed for the records (a lock another process holds) gives up on it.
bool StopAwaited();

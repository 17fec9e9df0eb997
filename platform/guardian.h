// A guardian for the endings the program cannot handle itself (SIGKILL, the out-of-memory
// killer): a process forked before any port is opened. While the program lives it holds no
// port and only waits on a pipe whose one writer is the program; it has a session of its own
// and ignores every signal that can be ignored, so signals sent to the program or its process
// group (Ctrl-C in the terminal) reach the program alone. When the pipe reports the program
// gone without StopGuardian, the guardian learns how it ended and runs the procedure it was
// started with. The program never writes to the pipe and never waits for the guardian until
// its own normal end: if the guardian dies, the program runs as without one.
#pragma once
#include <sys/types.h>

struct ProgramEnding {
  int signal = 0;        // the signal that ended the program; 0: it exited, or not known
  bool exited = false;   // it exited by itself, with `status`
  int status = 0;
  bool crashStopRan = false;  // the crash path had parked the adapter before the end
};

// Starts the guardian; in it `afterEnd` runs once the program has ended, then the guardian
// ends. False when it cannot be started (no shared memory, no process): the run goes on
// without one.
bool StartGuardian(void (*afterEnd)(const ProgramEnding& ending));
// The program's own end: the guardian is ended and collected, so none outlives the run.
void StopGuardian();
// From the crash handler once the crash stop has run: one store, async-signal-safe.
void NoteCrashStopDone();

// A guardian for the endings the program cannot handle itself (SIGKILL, the out-of-memory
// killer): a process forked once the run's ports are open and claimed, which keeps the
// run's own port files. A claimed ppdev file stays claimed, with its register state, while
// any process holds it open: so when the program is gone the guardian drives the port the
// program left, with no new open and no new claim (the kernel's first claim of a new file
// writes its initial control value over whatever the adapter was given), and no other run
// can have claimed the port in between. While the program lives the guardian only waits on
// a pipe whose one writer is the program, closes its copies of the ports the program lets
// go, and looks every few milliseconds whether the program is stopped (SIGSTOP, a debugger,
// a container pause): then it runs the procedure it was given for a stop, once, while the
// program cannot run. It has a session of its own and ignores every signal that can be
// ignored, so signals sent to the program or its process group reach the program alone.
// The program never writes to the pipe and never waits for the guardian until its own
// normal end: if the guardian dies, the program runs as without one.
#pragma once
#include <sys/types.h>

#include <array>
#include <chrono>

struct ProgramEnding {
  int signal = 0;        // the signal that ended the program; 0: it exited, or not known
  bool exited = false;   // it exited by itself
  int status = -1;       // with `exited`: its status; -1: not known
  bool crashStopRan = false;  // the crash path had parked the adapter before the end
  // The run's claimed port files for LPT1..LPT3, still held open by the guardian; -1: none,
  // or the program had let go of the port.
  std::array<int, 3> portFiles{-1, -1, -1};
};

// Called in the guardian: `afterEnd` once the program has ended (then the guardian ends),
// `whileStopped` each time the program is seen stopped until it drives the port, `atStart`
// as it starts, to forget without writing what the program's process had open that is the
// program's (its trace, its pin recording) (null: nothing is done).
struct GuardianProcedures {
  void (*afterEnd)(const ProgramEnding& ending) = nullptr;
  void (*whileStopped)(const ProgramEnding& held) = nullptr;
  void (*atStart)() = nullptr;
};

// Starts the guardian with the run's open port files (the ppdev descriptors, -1: none).
// False when it cannot be started (no shared memory, no process): the run goes on without
// one.
bool StartGuardian(const GuardianProcedures& procedures, const std::array<int, 3>& portFiles);
// The program's own end: the guardian is ended and collected, so none outlives the run.
void StopGuardian();

// From the program; each is one store into the shared page, async-signal-safe.
// The crash handler, once the crash stop has run.
void NoteCrashStopDone();
// The crash handler, just before the process ends by `signal`.
void NoteEndingSignal(int signal);
// The program is about to close the port file `fd`: the guardian closes its copy too and
// never drives that port.
void NotePortLetGo(int fd);
// Whether every signal that can end the program is caught (or held) from now on: an end
// without any note of the program's own is then an uncatchable signal, SIGKILL.
void NoteEndingsCaught(bool caught);
// In the guardian's procedure for a stop, before its first write to the port.
void NoteGuardianDrives();
// How long ago it did (0 when it did not), on the system's monotonic clock.
std::chrono::microseconds GuardianDroveAgo();
// Whether the guardian drove the port while the program was stopped: the program's view of
// the adapter is then stale, and its sequence must not go on.
bool GuardianDroveThePort();

#include "platform/pc/program_end.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "platform/system/guardian.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/trace.h"

namespace {

StopState& Stop() { return CurrentPc().stop; }

// Signals whose default action ends the process and that do not mean the program itself
// went wrong: each only notes the request, honoured between whole latch writes.
const std::vector<int>& StopSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                             SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
                             SIGSTKFLT,
#endif
    };
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) list.push_back(signal);
    return list;
  }();
  return signals;
}

// A broken pipe or a file past the size limit shows as a failed write of that record.
constexpr std::array<int, 2> IgnoredSignals = {SIGPIPE, SIGXFSZ};
// The program itself went wrong (or was told so from outside): nothing of its state can
// be trusted but the latch shadows and the ports, so only async-signal-safe steps follow.
// SIGXCPU is among them: the processor time limit the program sets for its real-time
// scheduling has run out, so a thread ran away and will not reach a wait where a stop
// request is honoured (the kernel's SIGKILL follows soon).
constexpr std::array<int, 8> CrashSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                             SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

// The process's signal dispositions while a run has them: the process's own, not the PC's
// (a handler is installed once whichever PC runs).
struct InstalledSignals {
  bool installed = false;
  std::vector<std::pair<int, struct sigaction>> previous;
  stack_t previousStack{};
  sigset_t previousMask{};
};
InstalledSignals installedSignals;
// The process ends once the run has: its signals stay as the run had them (HeldToTheEnd).
bool heldToTheEnd = false;

// The crash handler's own stack: a stack overflow leaves none to run on.
alignas(16) char crashStack[64 * 1024];

extern "C" void NoteStopSignal(int signal) {
  StopState& stop = Stop();
  if (stop.requestedSignal == 0) stop.requestedSignal = signal;
}

extern "C" void CrashHandler(int signal) {
  // Every other handled signal is blocked by the handler's mask; this one runs once.
  StopState& stop = Stop();
  stop.crashing = 1;
  const CrashHooks& crashHooks = stop.crashHooks;
  if (crashHooks.stop != nullptr) crashHooks.stop();
  if (crashHooks.restPorts != nullptr) crashHooks.restPorts();
  // The guardian, if one runs, has only to say where the run stopped.
  if (crashHooks.stop != nullptr) NoteCrashStopDone();
  NoteEndingSignal(signal);
  FlushTraceForCrash();
  if (crashHooks.keepRecords != nullptr) crashHooks.keepRecords();
  if (crashHooks.restoreTerminal != nullptr) crashHooks.restoreTerminal();
  // Ends with the signal's own status: its default action, unblocked.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void Install(int signal, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  struct sigaction before {};
  if (sigaction(signal, &action, &before) == 0)
    installedSignals.previous.emplace_back(signal, before);
}

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : StopSignals()) sigaddset(&set, signal);
  return set;
}

// Every signal the run takes over, as a set.
sigset_t HandledSet() {
  sigset_t set = StopSet();
  for (int signal : CrashSignals) sigaddset(&set, signal);
  return set;
}

// Only while the run has the signals (a procedure tested on its own leaves the mask alone).
void BlockStopSignals() {
  if (!installedSignals.installed) return;
  const sigset_t set = StopSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

void EndProgram(int status) { throw ProgramEnded{status}; }

void SetEmergencyStop(void (*stop)()) { Stop().emergencyStop = stop; }

void SetCrashStop(void (*stop)()) { Stop().crashHooks.stop = stop; }
void SetCrashRecordKeeper(void (*keep)()) { Stop().crashHooks.keepRecords = keep; }
void SetCrashPortRest(void (*rest)()) { Stop().crashHooks.restPorts = rest; }
void SetCrashTerminalRestore(void (*restore)()) { Stop().crashHooks.restoreTerminal = restore; }

void RunEmergencyStop() {
  StopState& stopState = Stop();
  if (stopState.emergencyStop == nullptr || stopState.inEmergencyStop) return;
  stopState.inEmergencyStop = true;
  try {
    stopState.emergencyStop();
  } catch (...) {
    stopState.stopCutShort = true;
  }
  stopState.inEmergencyStop = false;
}

void FatalError(std::string_view message, int status) {
  NoteFatalMessage(message);
  BlockStopSignals();
  RunEmergencyStop();
  throw ProgramEnded{status};
}

// Honoured once: what runs while the stop unwinds (a journal line, the write-back) is not
// stopped again.
bool StopRequested() {
  const StopState& stopState = Stop();
  return stopState.requestedSignal != 0 && !stopState.inEmergencyStop &&
         stopState.stoppedBy == 0 && !stopState.held;
}

void HoldStopRequests() { Stop().held = true; }

int HeldStopSignal() {
  const StopState& stopState = Stop();
  return stopState.held && stopState.stoppedBy == 0 ? static_cast<int>(stopState.requestedSignal)
                                                     : 0;
}

bool StopAwaited() {
  if (StopRequested() || HeldStopSignal() != 0) return true;
  if (!installedSignals.installed) return false;
  // Once one was honoured the stop signals are blocked: a further one waits there.
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int signal : StopSignals())
    if (sigismember(&pending, signal) == 1) return true;
  return false;
}

void HonourStopRequest() {
  // From here to the end of the run no signal can end it: the stop, the write-back of the
  // chip and the records all complete.
  BlockStopSignals();
  StopState& stopState = Stop();
  const int signal = stopState.requestedSignal;
  stopState.stoppedBy = signal;
  RunEmergencyStop();
  throw ProgramEnded{128 + signal};
}

int StoppedBySignal() { return Stop().stoppedBy; }

bool EmergencyStopCutShort() { return Stop().stopCutShort; }

void InstallStopSignals() {
  if (installedSignals.installed) return;
  installedSignals.installed = true;
  sigprocmask(SIG_BLOCK, nullptr, &installedSignals.previousMask);
  const sigset_t handled = HandledSet();
  // No SA_RESTART: a blocking read returns, and the backend looks at the request.
  for (int signal : StopSignals()) Install(signal, NoteStopSignal, 0, handled);
  for (int signal : IgnoredSignals) Install(signal, SIG_IGN, 0, handled);
  stack_t stack{};
  stack.ss_sp = crashStack;
  stack.ss_size = sizeof crashStack;
  sigaltstack(&stack, &installedSignals.previousStack);
  for (int signal : CrashSignals) Install(signal, CrashHandler, SA_ONSTACK, handled);
  NoteEndingsCaught(true);
}

void HoldSignalsToTheEnd() { heldToTheEnd = true; }

void BlockEndingSignals() { BlockStopSignals(); }

void RestoreStopSignals() {
  if (!installedSignals.installed) return;
  if (heldToTheEnd) {
    // The result is written: a stop signal that comes now stays pending until the process
    // has ended with the result's status.
    BlockStopSignals();
    return;
  }
  NoteEndingsCaught(false);
  // Still blocked: a stop signal that came during the teardown is dropped here (ignoring a
  // pending signal discards it) instead of killing the process once unblocked.
  BlockStopSignals();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : StopSignals()) sigaction(signal, &ignore, nullptr);
  for (auto it = installedSignals.previous.rbegin(); it != installedSignals.previous.rend(); ++it)
    sigaction(it->first, &it->second, nullptr);
  installedSignals.previous.clear();
  sigaltstack(&installedSignals.previousStack, nullptr);
  sigprocmask(SIG_SETMASK, &installedSignals.previousMask, nullptr);
  installedSignals.installed = false;
}

bool CrashPathRunning() { return Stop().crashing != 0; }

void ResetStopState() { Stop() = StopState{}; }

const std::string& FatalMessage() { return Stop().fatalMessage; }

void NoteFatalMessage(std::string_view message) {
  std::string& fatalMessage = Stop().fatalMessage;
  if (fatalMessage.empty()) fatalMessage = message;
}

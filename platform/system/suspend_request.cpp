#include "platform/system/suspend_request.h"

#include <signal.h>

#include <array>

namespace {

// The stop signal that asked for the suspend (SIGTSTP, SIGTTIN or SIGTTOU); 0: none.
volatile sig_atomic_t suspendRequested = 0;  // written by the signal handler

constexpr std::array<int, 3> SuspendSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

struct SuspendSignalState {
  bool installed = false;
  std::array<bool, 3> taken{};  // which of SuspendSignals were taken over
  std::array<struct sigaction, 3> previous{};
};
SuspendSignalState suspendSignal;

extern "C" void NoteSuspendSignal(int signal) { suspendRequested = signal; }

void SetSuspendAction(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSuspendRequest() {
  if (suspendSignal.installed) return;
  suspendRequested = 0;
  for (size_t i = 0; i < SuspendSignals.size(); ++i) {
    sigaction(SuspendSignals[i], nullptr, &suspendSignal.previous[i]);
    // A program started with a stop signal ignored (no job control) keeps it ignored.
    suspendSignal.taken[i] = suspendSignal.previous[i].sa_handler != SIG_IGN;
    if (suspendSignal.taken[i]) SetSuspendAction(SuspendSignals[i], NoteSuspendSignal);
  }
  suspendSignal.installed = true;
}

void RestoreSuspendSignal() {
  if (!suspendSignal.installed) return;
  for (size_t i = 0; i < SuspendSignals.size(); ++i)
    if (suspendSignal.taken[i]) sigaction(SuspendSignals[i], &suspendSignal.previous[i], nullptr);
  suspendSignal = SuspendSignalState{};
  suspendRequested = 0;
}

bool SuspendRequested() { return suspendRequested != 0; }

void ForgetSuspendRequest() { suspendRequested = 0; }

void SuspendNow() {
  const int signal = suspendRequested;
  suspendRequested = 0;
  if (!suspendSignal.installed || signal == 0) return;
  SetSuspendAction(signal, SIG_DFL);
  sigset_t suspend, before;
  sigemptyset(&suspend);
  sigaddset(&suspend, signal);
  sigprocmask(SIG_UNBLOCK, &suspend, &before);
  raise(signal);  // stops here until continued
  sigprocmask(SIG_SETMASK, &before, nullptr);
  SetSuspendAction(signal, NoteSuspendSignal);
}

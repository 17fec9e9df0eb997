#include "platform/suspend_request.h"

#include <signal.h>

namespace {

volatile sig_atomic_t suspendRequested = 0;  // written by the signal handler

struct SuspendSignalState {
  bool installed = false;
  struct sigaction previous {};
};
SuspendSignalState suspendSignal;

extern "C" void NoteSuspendSignal(int) { suspendRequested = 1; }

void SetSuspendAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

void InstallSuspendRequest() {
  if (suspendSignal.installed) return;
  sigaction(SIGTSTP, nullptr, &suspendSignal.previous);
  // A program started with the suspend signal ignored (no job control) keeps it ignored.
  if (suspendSignal.previous.sa_handler == SIG_IGN) return;
  suspendRequested = 0;
  SetSuspendAction(NoteSuspendSignal);
  suspendSignal.installed = true;
}

void RestoreSuspendSignal() {
  if (!suspendSignal.installed) return;
  sigaction(SIGTSTP, &suspendSignal.previous, nullptr);
  suspendSignal.installed = false;
  suspendRequested = 0;
}

bool SuspendRequested() { return suspendRequested != 0; }

void ForgetSuspendRequest() { suspendRequested = 0; }

void SuspendNow() {
  suspendRequested = 0;
  if (!suspendSignal.installed) return;
  SetSuspendAction(SIG_DFL);
  sigset_t suspend, before;
  sigemptyset(&suspend);
  sigaddset(&suspend, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &suspend, &before);
  raise(SIGTSTP);  // stops here until continued
  sigprocmask(SIG_SETMASK, &before, nullptr);
  SetSuspendAction(NoteSuspendSignal);
}

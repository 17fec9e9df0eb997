#include "platform/real_time.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <cstring>

namespace {

constexpr unsigned long LeastTimerSlackNs = 1;

struct SequenceState {
  SequenceTiming timing = SequenceTiming::Off;
  bool running = false;       // between BeginChipSequence and EndChipSequence
  bool granted = false;       // real-time scheduling is on now
  int slackBefore = 0;        // the thread's timer slack before the sequence, ns
  int policyBefore = SCHED_OTHER;
  sched_param paramBefore{};
  std::string refusal;
};
SequenceState sequence;

std::string RefusalText(int error) {
  return std::string("real-time scheduling was refused (") + std::strerror(error) +
         "), so a program pulse may run long on a busy machine. To allow it, give the "
         "users of the port a real-time priority limit, for example the line \"@lp - rtprio " +
         std::to_string(SequencePriority) +
         "\" in /etc/security/limits.d/z8prog.conf, then log in again";
}

// First-in first-out scheduling for this thread, unless it already has a real-time policy.
// Children it starts are scheduled as ordinary work again.
void AskForRealTime() {
  pthread_getschedparam(pthread_self(), &sequence.policyBefore, &sequence.paramBefore);
  if (sequence.policyBefore == SCHED_FIFO || sequence.policyBefore == SCHED_RR) return;
  sched_param param{};
  param.sched_priority = SequencePriority;
  const int error = pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
  if (error == 0) {
    sequence.granted = true;
  } else {
    sequence.refusal = RefusalText(error);
  }
}

}  // namespace

void SetSequenceTiming(SequenceTiming timing) {
  EndChipSequence();
  sequence.timing = timing;
}

void BeginChipSequence() {
  if (sequence.running || sequence.timing == SequenceTiming::Off) return;
  sequence.running = true;
  sequence.slackBefore = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  prctl(PR_SET_TIMERSLACK, LeastTimerSlackNs, 0, 0, 0);
  if (sequence.timing == SequenceTiming::RealTime && sequence.refusal.empty()) AskForRealTime();
}

void EndChipSequence() {
  if (!sequence.running) return;
  if (sequence.granted)
    pthread_setschedparam(pthread_self(), sequence.policyBefore, &sequence.paramBefore);
  if (sequence.slackBefore > 0) prctl(PR_SET_TIMERSLACK, sequence.slackBefore, 0, 0, 0);
  sequence.running = false;
  sequence.granted = false;
}

bool RealTimeGranted() { return sequence.granted; }

const std::string& RealTimeRefusal() { return sequence.refusal; }

void ResetSequenceTiming() {
  EndChipSequence();
  sequence = SequenceState{};
}

#include "platform/real_time.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/real_time_right.h"

namespace {

constexpr unsigned long LeastTimerSlackNs = 1;

struct SequenceState {
  SequenceTiming timing = SequenceTiming::Off;
  bool asked = false;         // a sequence asked since the last EndChipSequence
  bool running = false;       // between BeginChipSequence and EndChipSequence
  bool granted = false;       // real-time scheduling is on now
  int slackBefore = 0;        // the thread's timer slack before the sequence, ns
  int policyBefore = SCHED_OTHER;
  sched_param paramBefore{};
  std::string refusal;
};
SequenceState sequence;

// The most processor time a real-time thread may take without once going to sleep. A chip
// sequence sleeps in every wait of a millisecond or so, so only a runaway comes near it: at
// the first limit the kernel sends SIGXCPU, which the program takes as a crash (the adapter's
// voltages off from the signal handler), and at the second it kills the process.
constexpr rlim_t RunawaySoftMicroseconds = 100'000;
constexpr rlim_t RunawayHardMicroseconds = 200'000;

// RLIMIT_RTTIME at most the limits above (a lower one already set is kept). Lowering a limit
// is always allowed, so this fails only where the system is broken.
bool BoundRealTime() {
  rlimit limit{};
  if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
  limit.rlim_max = std::min(limit.rlim_max, RunawayHardMicroseconds);
  limit.rlim_cur = std::min({limit.rlim_cur, RunawaySoftMicroseconds, limit.rlim_max});
  return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

int SetFifo() {
  sched_param param{};
  param.sched_priority = SequencePriority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
}

// First-in first-out scheduling for this thread at SequencePriority, bounded; 0 or the error.
int SwitchToRealTime() {
  if (!BoundRealTime()) return errno;
  return WithRealTimeRight(SetFifo);
}

// How this user can get real-time scheduling, after a refusal.
std::string HowToAllow() {
  const std::string group = RealTimeGroup;
  const std::string join = "sudo adduser $USER " + group + ", then log in again";
  switch (RealTimeRightTaken()) {
    case RealTimeRight::NotInGroup:
      return "to allow it, join the group " + group +
             ", to whose members the installed program allows it: " + join;
    case RealTimeRight::Kept:
      return "this user has the installed program's right to it, so the system itself "
             "withholds it (a container or a control group without real-time run time, say)";
    case RealTimeRight::None:
      break;
  }
  return "to allow it, install the z8prog package and join the group " + group + " (" + join +
         "), or give the users of the port a real-time priority limit, for example the line \"@" +
         group + " - rtprio " + std::to_string(SequencePriority) +
         "\" in /etc/security/limits.d/z8prog.conf, then log in again";
}

std::string RefusalText(int error) {
  return std::string("real-time scheduling was refused (") + std::strerror(error) +
         "), so a program pulse may run long on a busy machine; " + HowToAllow();
}

// First-in first-out scheduling for this thread, unless it already has a real-time policy.
// Children it starts are scheduled as ordinary work again.
void AskForRealTime() {
  pthread_getschedparam(pthread_self(), &sequence.policyBefore, &sequence.paramBefore);
  if (sequence.policyBefore == SCHED_FIFO || sequence.policyBefore == SCHED_RR) return;
  const int error = SwitchToRealTime();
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
  sequence.asked = true;
  if (sequence.running || sequence.timing == SequenceTiming::Off) return;
  sequence.running = true;
  sequence.slackBefore = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  prctl(PR_SET_TIMERSLACK, LeastTimerSlackNs, 0, 0, 0);
  if (sequence.timing == SequenceTiming::RealTime && sequence.refusal.empty()) AskForRealTime();
}

void EndChipSequence() {
  sequence.asked = false;
  if (!sequence.running) return;
  if (sequence.granted)
    pthread_setschedparam(pthread_self(), sequence.policyBefore, &sequence.paramBefore);
  if (sequence.slackBefore > 0) prctl(PR_SET_TIMERSLACK, sequence.slackBefore, 0, 0, 0);
  sequence.running = false;
  sequence.granted = false;
}

bool RealTimeGranted() { return sequence.granted; }

bool ChipSequenceAsked() { return sequence.asked; }

const std::string& RealTimeRefusal() { return sequence.refusal; }

void ResetSequenceTiming() {
  EndChipSequence();
  sequence = SequenceState{};
}

std::string RealTimeCheckText() {
  std::string text = "real-time scheduling: ";
  int policy = SCHED_OTHER;
  sched_param before{};
  pthread_getschedparam(pthread_self(), &policy, &before);
  if (policy == SCHED_FIFO || policy == SCHED_RR) return text + "on already for this process";
  const int error = SwitchToRealTime();
  if (error != 0)
    return text + "refused to this user (" + std::strerror(error) + "); " + HowToAllow();
  pthread_setschedparam(pthread_self(), policy, &before);
  return text + "available to this user (SCHED_FIFO at priority " +
         std::to_string(SequencePriority) + ")";
}

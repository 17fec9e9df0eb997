#include "platform/system/real_time.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/system/real_time_right.h"

namespace {

constexpr unsigned long LeastTimerSlackNs = 1;

// The calling thread's policy, or -1. The sched_* calls act on the calling thread and are
// used alone here: pthread_getschedparam answers from a copy that a change made by the helper
// does not reach.
int Policy() {
  const int policy = sched_getscheduler(0);
  return policy < 0 ? policy : policy & ~SCHED_RESET_ON_FORK;
}

bool IsRealTime(int policy) { return policy == SCHED_FIFO || policy == SCHED_RR; }

struct SequenceState {
  SequenceTiming timing = SequenceTiming::Off;
  bool asked = false;         // a sequence asked since the last EndChipSequence
  bool running = false;       // between BeginChipSequence and EndChipSequence
  bool granted = false;       // real-time scheduling is on now
  int slackBefore = 0;        // the thread's timer slack before the sequence, ns
  int policyBefore = SCHED_OTHER;
  sched_param paramBefore{};
  RealTimeRight right = RealTimeRight::None;  // the helper's last answer
  bool helper = false;                        // the last switch was asked of the helper
  std::string refusal;
};
SequenceState sequence;

// RLIMIT_RTTIME as the program started, kept for its children; noted at the first switch.
rlimit limitAtStart{RLIM_INFINITY, RLIM_INFINITY};
bool bounded = false;

void NoteLimitAtStart() {
  if (bounded) return;
  if (getrlimit(RLIMIT_RTTIME, &limitAtStart) == 0) bounded = true;
}

// RLIMIT_RTTIME at most the runaway bounds (a lower one already set is kept). Lowering a
// limit is always allowed, so this fails only where the system is broken.
bool BoundRealTime() {
  NoteLimitAtStart();
  rlimit limit{};
  if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
  limit.rlim_max = std::min<rlim_t>(limit.rlim_max, RunawayHardMicroseconds);
  limit.rlim_cur = std::min<rlim_t>({limit.rlim_cur, RunawaySoftMicroseconds, limit.rlim_max});
  return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// The process may switch its threads by itself: CAP_SYS_NICE in force, or a real-time
// priority limit that reaches SequencePriority.
bool MaySwitchItself() {
  rlimit priority{};
  if (getrlimit(RLIMIT_RTPRIO, &priority) == 0 &&
      priority.rlim_cur >= static_cast<rlim_t>(SequencePriority))
    return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[0].effective & (1u << CAP_SYS_NICE)) != 0;
}

// First-in first-out scheduling for this thread at SequencePriority, bounded; 0 or the error.
int SwitchToRealTime() {
  sequence.helper = false;
  if (MaySwitchItself()) {
    if (!BoundRealTime()) return errno;
    sched_param param{};
    param.sched_priority = SequencePriority;
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0 ? 0 : errno;
  }
  NoteLimitAtStart();  // the helper bounds the process as BoundRealTime does
  sequence.helper = true;
  sequence.right = AskRealTimeHelper();
  return sequence.right == RealTimeRight::Granted && Policy() == SCHED_FIFO ? 0 : EPERM;
}

// Back to the policy before; 0 or the error. Without CAP_SYS_NICE the kernel allows leaving
// SCHED_FIFO|SCHED_RESET_ON_FORK only with the flag kept.
int GoBack(int policy, const sched_param& param) {
  return sched_setscheduler(0, policy | SCHED_RESET_ON_FORK, &param) == 0 ? 0 : errno;
}

// How this user can get real-time scheduling, after a refusal.
std::string HowToAllow() {
  const std::string group = RealTimeGroup;
  const std::string join = "sudo adduser $USER " + group + ", then log in again";
  if (sequence.helper) {
    switch (sequence.right) {
      case RealTimeRight::NotInGroup:
        return "to allow it, join the group " + group +
               ", to whose members the installed program allows it: " + join;
      case RealTimeRight::TurnedOff:
        return "the installed helper " + RealTimeHelperPath() +
               " holds no capability, so the administrator has turned the grant off (sudo "
               "dpkg-reconfigure z8prog turns it on, unless a stat override keeps it off)";
      case RealTimeRight::Withheld:
      case RealTimeRight::Granted:
        return "this user has the installed program's right to it, so the system itself "
               "withholds it (a container or a control group without real-time run time, say)";
      case RealTimeRight::None:
        break;
    }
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
  sequence.policyBefore = Policy();
  sched_getparam(0, &sequence.paramBefore);
  if (sequence.policyBefore < 0 || IsRealTime(sequence.policyBefore)) return;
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
  if (sequence.granted) {
    const int error = GoBack(sequence.policyBefore, sequence.paramBefore);
    if (error != 0)
      sequence.refusal = std::string("real-time scheduling could not be left (") +
                         std::strerror(error) +
                         "), so the program ran on in it and no later chip sequence asked for it";
  }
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
  const int policy = Policy();
  sched_param before{};
  sched_getparam(0, &before);
  if (IsRealTime(policy)) return text + "on already for this process";
  const int error = SwitchToRealTime();
  if (error != 0)
    return text + "refused to this user (" + std::strerror(error) + "); " + HowToAllow();
  const int back = GoBack(policy, before);
  text += "available to this user (SCHED_FIFO at priority " + std::to_string(SequencePriority) + ")";
  if (sequence.helper)
    text += " through the helper " + RealTimeHelperPath() + ", which grants it to the members of " +
            RealTimeGroup + " for chip sequences only, at most " +
            std::to_string(RunawaySoftMicroseconds / 1000) +
            " ms of processor time between sleeps; to turn it off: sudo dpkg-reconfigure z8prog";
  if (back != 0) text += std::string("; it could not be left again (") + std::strerror(back) + ")";
  return text;
}

void RestoreRealTimeLimitInChild() {
  if (!bounded) return;
  if (setrlimit(RLIMIT_RTTIME, &limitAtStart) == 0) return;  // with CAP_SYS_RESOURCE (root)
  rlimit now{};
  if (getrlimit(RLIMIT_RTTIME, &now) != 0) return;
  now.rlim_cur = std::min(limitAtStart.rlim_cur, now.rlim_max);
  setrlimit(RLIMIT_RTTIME, &now);
}

// z8prog-realtime: the one file that holds the right to real-time scheduling for chip
// sequences (the file capability cap_sys_nice, permitted only; installed root:lp 0754, so that
// only root and the members of lp may run it). z8prog runs it with one argument, the id of
// its calling thread. The helper checks that the thread belongs to its parent and to the
// user running it, bounds the parent's RLIMIT_RTTIME, schedules the thread SCHED_FIFO at
// SequencePriority with SCHED_RESET_ON_FORK (so that nothing the thread starts inherits it),
// and exits with a status from platform/system/real_time_grant.h. It reads nothing but its argument
// and /proc/TID/status: no environment, no other file.
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/real_time_grant.h"

namespace {

int Fail(int status, const char* why) {
  std::fprintf(stderr, "z8prog-realtime: %s\n", why);
  return status;
}

// A thread id: 1 to 9 decimal digits, no sign, no leading zero; 0 when it is none.
pid_t ThreadId(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 9 || text[0] == '0') return 0;
  for (size_t i = 0; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  return static_cast<pid_t>(std::atol(text));
}

// The thread `tid` is one of process `owner`'s, and its real user is ours.
bool BelongsTo(pid_t tid, pid_t owner) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(tid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  const char* tgid = std::strstr(text, "\nTgid:\t");
  const char* uid = std::strstr(text, "\nUid:\t");
  return tgid != nullptr && uid != nullptr && std::atol(tgid + 7) == owner &&
         std::strtoul(uid + 6, nullptr, 10) == getuid();
}

// CAP_SYS_NICE from the permitted into the effective set; false when it is not permitted.
bool RaiseNice() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  constexpr unsigned nice = 1u << CAP_SYS_NICE;  // in the first word
  if ((data[0].permitted & nice) == 0) return false;
  data[0].effective |= nice;
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t tid = argc == 2 ? ThreadId(argv[1]) : 0;
  if (tid == 0) return Fail(HelperBadArguments, "usage: z8prog-realtime THREAD-ID");
  const pid_t parent = getppid();
  if (!BelongsTo(tid, parent))
    return Fail(HelperNotCallers, "the thread is not one of the calling process's");
  if (!RaiseNice()) return Fail(HelperNoRight, "this file holds no capability cap_sys_nice");

  rlimit limit{};
  if (prlimit(parent, RLIMIT_RTTIME, nullptr, &limit) != 0)
    return Fail(HelperWithheld, std::strerror(errno));
  limit.rlim_max = std::min<rlim_t>(limit.rlim_max, RunawayHardMicroseconds);
  limit.rlim_cur = std::min<rlim_t>({limit.rlim_cur, RunawaySoftMicroseconds, limit.rlim_max});
  if (prlimit(parent, RLIMIT_RTTIME, &limit, nullptr) != 0)
    return Fail(HelperWithheld, std::strerror(errno));

  sched_param param{};
  param.sched_priority = SequencePriority;
  if (sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) != 0)
    return Fail(HelperWithheld, std::strerror(errno));
  // Had the thread ended and its id gone to another process in between, that one is given
  // back at once.
  if (getppid() != parent || !BelongsTo(tid, parent)) {
    const sched_param none{};
    sched_setscheduler(tid, SCHED_OTHER, &none);
    return Fail(HelperNotCallers, "the thread ended while it was being scheduled");
  }
  return HelperGranted;
}

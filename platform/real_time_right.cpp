#include "platform/real_time_right.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr unsigned NiceBit = 1u << CAP_SYS_NICE;  // CAP_SYS_NICE is in the first word

RealTimeRight right = RealTimeRight::None;
bool taken = false;

// The calling thread's capability sets (two words each; CAP_SYS_NICE is in the first).
struct Capabilities {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool Read(Capabilities& caps) {
  return syscall(SYS_capget, &caps.header, caps.data) == 0;
}

bool Write(Capabilities& caps) {
  return syscall(SYS_capset, &caps.header, caps.data) == 0;
}

bool InGroup(const char* name) {
  const group* entry = getgrnam(name);
  if (entry == nullptr) return false;
  if (getegid() == entry->gr_gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == entry->gr_gid) return true;
  return false;
}

void SetEffective(bool on) {
  Capabilities caps;
  if (!Read(caps)) return;
  if (on)
    caps.data[0].effective |= NiceBit;
  else
    caps.data[0].effective &= ~NiceBit;
  Write(caps);
}

}  // namespace

void TakeRealTimeRight() {
  if (taken) return;
  taken = true;
  Capabilities caps;
  if (!Read(caps)) return;
  // Permitted but not effective is the package's file capability; an effective one (root,
  // or one a service manager gave) is the caller's own and is left alone.
  if ((caps.data[0].permitted & NiceBit) == 0 || (caps.data[0].effective & NiceBit) != 0) return;
  caps.data[0].inheritable &= ~NiceBit;
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_NICE, 0, 0);
  if (InGroup(RealTimeGroup)) {
    right = RealTimeRight::Kept;
    Write(caps);
    return;
  }
  right = RealTimeRight::NotInGroup;
  caps.data[0].permitted &= ~NiceBit;
  Write(caps);
  // Nothing privileged is left: the process may be debugged and dump core as any other.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

RealTimeRight RealTimeRightTaken() { return right; }

int WithRealTimeRight(int (*apply)()) {
  if (right != RealTimeRight::Kept) return apply();
  SetEffective(true);
  const int result = apply();
  SetEffective(false);
  return result;
}

// The real-time helper on its own, from the build folder: what it refuses before it touches
// anything, whoever runs it, and what it grants its caller's thread where it holds the right.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/system/real_time_grant.h"
#include "tests/headless_run.h"

namespace {

struct Refusal {
  std::vector<std::string> args;
  int status;
};

// Arguments that are not one thread id, and thread ids that are not the caller's (init's,
// one no process has): refused with a line saying why, nothing changed.
TEST(RealTimeHelper, RefusesAnythingButOneOfItsCallersThreads) {
  const std::vector<Refusal> cases = {
      {{}, HelperBadArguments},
      {{""}, HelperBadArguments},
      {{"abc"}, HelperBadArguments},
      {{"12x"}, HelperBadArguments},
      {{"-5"}, HelperBadArguments},
      {{"+5"}, HelperBadArguments},
      {{"007"}, HelperBadArguments},
      {{"0"}, HelperBadArguments},
      {{"1234567890"}, HelperBadArguments},
      {{"1", "1"}, HelperBadArguments},
      {{"1"}, HelperNotCallers},
      {{"999999999"}, HelperNotCallers},
  };
  for (const Refusal& c : cases) {
    std::vector<std::string> command = {Z8_HELPER_BINARY};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const ProcessRun run = RunProcess(command);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_EQ(run.err.rfind("z8prog-realtime: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// In a child of this process: becomes nobody when `asNobody`, then runs the helper for the
// thread `tid(self)` and exits with its status, or with 100 + what is wrong when it said it
// granted: the policy is not SCHED_FIFO|SCHED_RESET_ON_FORK at SequencePriority, or the
// process's RLIMIT_RTTIME is not bounded.
int HelperAsChild(bool asNobody, pid_t (*tid)(pid_t self)) {
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
  const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
  const pid_t child = fork();
  if (child == 0) {
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
      _exit(125);
    const std::string id = std::to_string(tid(getpid()));
    const pid_t helper = fork();
    if (helper == 0) {
      execl(Z8_HELPER_BINARY, Z8_HELPER_BINARY, id.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    if (waitpid(helper, &status, 0) != helper || !WIFEXITED(status)) _exit(126);
    if (WEXITSTATUS(status) != HelperGranted) _exit(WEXITSTATUS(status));
    sched_param param{};
    if (sched_getscheduler(0) != (SCHED_FIFO | SCHED_RESET_ON_FORK)) _exit(101);
    if (sched_getparam(0, &param) != 0 || param.sched_priority != SequencePriority) _exit(102);
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0 ||
        limit.rlim_cur > static_cast<rlim_t>(RunawaySoftMicroseconds) ||
        limit.rlim_max > static_cast<rlim_t>(RunawayHardMicroseconds))
      _exit(103);
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

pid_t Itself(pid_t self) { return self; }
pid_t ItsParent(pid_t) { return getppid(); }  // the test process: the helper's grandparent

TEST(RealTimeHelper, GrantsOnlyItsParentsThreadAndOnlyWithTheRight) {
  // A thread of the helper's grandparent is not its caller's, whoever runs it.
  EXPECT_EQ(HelperAsChild(geteuid() == 0, ItsParent), HelperNotCallers);
  // Without the capability (the build folder's helper carries none; root's is dropped for
  // nobody) it refuses its caller too.
  EXPECT_EQ(HelperAsChild(geteuid() == 0, Itself), HelperNoRight);
  if (geteuid() != 0 || !RealTimeAllowedHere())
    GTEST_SKIP() << "granting needs the capability: root, where real-time scheduling is allowed";
  EXPECT_EQ(HelperAsChild(false, Itself), HelperGranted);
}

}  // namespace

// Real-time scheduling for chip sequences: where the system refuses it, the program runs on
// and says once, after the screen is gone, how to allow it.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "platform/system/real_time.h"
#include "tests/headless_run.h"

namespace {

// A protect-option pulse from the device menu (about 0.2 s of real waits), then the
// script is used up.
constexpr std::string_view LockProtect = "<Enter><Down><Down><Down><Down><Enter>1<Enter>";
const std::vector<std::string> RealTimeRun = {"--sim", "--keys", "-", "--real-time"};

int Occurrences(const std::string& text, std::string_view what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// No real-time priority may be asked for, not even by root.
void WithoutRealTimeRights() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_RTPRIO, &none);
  prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
}

TEST(SequenceTiming, ARefusalIsReportedOnceAfterTheRun) {
  const ProcessRun run = RunBinary(RealTimeRun, LockProtect, WithoutRealTimeRights);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(Occurrences(run.err, "real-time scheduling was refused"), 1) << run.err;
  EXPECT_NE(run.err.find("rtprio 10\" in /etc/security/limits.d/"), std::string::npos) << run.err;
}

TEST(SequenceTiming, NothingIsSaidWhereItIsAllowedOrNotNeeded) {
  // On a virtual clock the sequences need no real-time scheduling and never ask for it.
  const ProcessRun virtualRun =
      RunBinary({"--sim", "--keys", "-"}, LockProtect, WithoutRealTimeRights);
  EXPECT_EQ(virtualRun.status, 3);
  EXPECT_EQ(virtualRun.err.find("real-time"), std::string::npos) << virtualRun.err;
  if (!RealTimeAllowedHere()) GTEST_SKIP() << "real-time scheduling is not allowed here";
  const ProcessRun run = RunBinary(RealTimeRun, LockProtect);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err.find("real-time"), std::string::npos) << run.err;
}

// A chip sequence that never reaches a wait again, with the real-time scheduling it got.
[[noreturn]] void RunAway(bool ignoreXcpu) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (ignoreXcpu) std::signal(SIGXCPU, SIG_IGN);
  SetSequenceTiming(SequenceTiming::RealTime);
  BeginChipSequence();
  if (!RealTimeGranted()) _exit(1);
  // Without a bound the spin would never end: fail at once instead.
  rlimit bound{};
  if (getrlimit(RLIMIT_RTTIME, &bound) != 0 || bound.rlim_max == RLIM_INFINITY) _exit(2);
  for (;;) asm volatile("");
}

// The kernel stops a runaway real-time thread: SIGXCPU first (the program's crash path), and
// where that does not end it, SIGKILL.
TEST(SequenceTiming, ARunawayRealTimeThreadIsStoppedByTheKernel) {
  if (!RealTimeAllowedHere()) GTEST_SKIP() << "real-time scheduling is not allowed here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAway(false), ::testing::KilledBySignal(SIGXCPU), "");
  EXPECT_EXIT(RunAway(true), ::testing::KilledBySignal(SIGKILL), "");
}

}  // namespace

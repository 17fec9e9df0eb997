// The installed package's right to real-time scheduling: a copy of the program with, beside it
// as the package installs them, a copy of the helper carrying the file capability and mode
// the package sets (cap_sys_nice, permitted only; root:lp 0754), run by an ordinary user in
// the group lp and by one outside it. Needs root, to set the capability and switch users.
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/capability.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

// The user the child becomes: nobody, with or without the group lp.
struct Switch {
  uid_t uid = 0;
  gid_t gid = 0;
  gid_t lp = 0;
  bool inLp = false;
};
Switch user;

void BecomeUser() {
  const gid_t groups[] = {user.lp};
  if (setgroups(user.inLp ? 1 : 0, groups) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
    _exit(125);
  // A process that keeps a capability cannot be traced, so the leak checker cannot run in it.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}

// `setcap cap_sys_nice=p FILE`, by the extended attribute the kernel reads.
bool SetNiceCapability(const std::string& path) {
  vfs_cap_data caps{};
  caps.magic_etc = VFS_CAP_REVISION_2;
  caps.data[0].permitted = 1u << CAP_SYS_NICE;
  return setxattr(path.c_str(), "security.capability", &caps, XATTR_CAPS_SZ_2, 0) == 0;
}

class RealTimeRightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "setting a file capability needs root (.ci/run runs this suite as root)";
    if (!RealTimeAllowedHere())
      GTEST_SKIP() << "real-time scheduling is not allowed here, not even to root";
    const passwd* nobody = getpwnam("nobody");
    const group* lp = getgrnam("lp");
    if (nobody == nullptr || lp == nullptr)
      GTEST_SKIP() << "there is no user nobody or no group lp";
    user = {nobody->pw_uid, nobody->pw_gid, lp->gr_gid, false};
    // A folder every user may enter, with bin/z8prog and libexec/z8prog/z8prog-realtime.
    folder = TemporaryPath("right");
    for (const char* sub : {"", "/bin", "/libexec", "/libexec/z8prog"}) {
      fs::create_directory(folder + sub);
      chmod((folder + sub).c_str(), 0755);
    }
    program = folder + "/bin/z8prog";
    fs::copy_file(Z8PROG_BINARY, program);
    chmod(program.c_str(), 0755);
    helper = folder + "/libexec/z8prog/z8prog-realtime";
    fs::copy_file(Z8_HELPER_BINARY, helper);
    if (chown(helper.c_str(), 0, user.lp) != 0 || chmod(helper.c_str(), 0754) != 0)
      GTEST_SKIP() << "the helper's copy cannot be given to the group lp";
    if (!SetNiceCapability(helper)) GTEST_SKIP() << "this file system takes no file capabilities";
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }
  ProcessRun Run(bool inLp, const std::vector<std::string>& args, std::string_view input = {}) {
    user.inLp = inLp;
    std::vector<std::string> command = {program};
    command.insert(command.end(), args.begin(), args.end());
    return RunProcess(command, input, BecomeUser);
  }
  std::string folder, program, helper;
};

// The last line of `text`, which ends in a line end.
std::string LastLine(const std::string& text) {
  if (text.empty()) return "";
  const size_t from = text.rfind('\n', text.size() - 2) + 1;  // 0 when it is the only line
  return text.substr(from, text.size() - 1 - from);
}

const std::string JoinLp =
    "to allow it, join the group lp, to whose members the installed program allows it: sudo "
    "adduser $USER lp, then log in again";

// The member is told what the helper grants and how to turn it off; a helper without the
// capability (the administrator's answer no) is named as turned off.
TEST_F(RealTimeRightTest, CheckPortsSaysWhetherThisUserHasIt) {
  const ProcessRun member = Run(true, {"--check-ports", "--sim"});
  EXPECT_EQ(member.status, 0) << member.err;
  EXPECT_EQ(LastLine(member.out),
            "real-time scheduling: available to this user (SCHED_FIFO at priority 10) through "
            "the helper " + helper + ", which grants it to the members of lp for chip sequences "
            "only, at most 100 ms of processor time between sleeps; to turn it off: sudo "
            "dpkg-reconfigure z8prog");
  const ProcessRun other = Run(false, {"--check-ports", "--sim"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(LastLine(other.out),
            "real-time scheduling: refused to this user (Operation not permitted); " + JoinLp);
  ASSERT_EQ(removexattr(helper.c_str(), "security.capability"), 0);
  const ProcessRun off = Run(true, {"--check-ports", "--sim"});
  EXPECT_EQ(LastLine(off.out),
            "real-time scheduling: refused to this user (Operation not permitted); the "
            "installed helper " + helper + " holds no capability, so the administrator has "
            "turned the grant off (sudo dpkg-reconfigure z8prog turns it on, unless a stat "
            "override keeps it off)");
}

// A protect-option pulse on the real clock: the member's sequence runs in real time, the
// other user is told once how to get it.
TEST_F(RealTimeRightTest, OnlyTheGroupGetsItAndTheOthersAreToldHow) {
  const std::vector<std::string> lock = {"lock", "protect", "--sim", "--real-time", "--quiet"};
  const ProcessRun member = Run(true, lock);
  EXPECT_EQ(member.status, 0) << member.err;
  EXPECT_EQ(member.err.find("real-time"), std::string::npos) << member.err;
  const ProcessRun other = Run(false, lock);
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.err,
            "z8prog: real-time scheduling was refused (Operation not permitted), so a program "
            "pulse may run long on a busy machine; " + JoinLp + "\n");
}

// The capability sets of the program once it has started, as /proc shows them, and who owns
// its /proc entry (root while the process may not be traced).
struct Started {
  std::string caps;  // "CapInh ... CapAmb" lines
  uid_t procOwner = 0;
  int policy = -1;      // of its main thread, as /proc/PID/stat shows it (SCHED_OTHER 0)
  std::string err;      // its standard error, once it has ended
};

// Field 41 of /proc/PID/stat, the policy; -1 when it cannot be read.
int PolicyOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name + 2));  // field 3 on
  std::string field;
  for (int i = 3; i <= 41 && fields >> field; ++i)
    if (i == 41) return std::stoi(field);
  return -1;
}

std::string CapabilityLines(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Cap", 0) == 0 && line.rfind("CapBnd", 0) != 0) lines += line + "\n";
  return lines;
}

// The program blocks reading its key script from a named pipe, which it opens only after its
// start: once the pipe is open at both ends, its sets are read, then the script ends.
Started StartAndLook(const std::string& program, const std::string& fifo, bool inLp) {
  Started seen;
  user.inLp = inLp;
  if (chown(fifo.c_str(), user.uid, user.gid) != 0) return seen;
  const pid_t child = fork();
  if (child == 0) {
    BecomeUser();
    if (!std::freopen("/dev/null", "wb", stdout) || !std::freopen("/dev/null", "wb", stderr))
      _exit(126);
    execl(program.c_str(), program.c_str(), "--sim", "--keys", fifo.c_str(), nullptr);
    _exit(127);
  }
  if (child < 0) return seen;
  // The writing end opens once the program has opened the reading end; a program that ended
  // before (it could not start) never will.
  int writer = -1;
  int status = 0;
  while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
    if (waitpid(child, &status, WNOHANG) == child) return seen;
    usleep(1000);
  }
  seen.caps = CapabilityLines(child);
  struct stat entry {};
  if (stat(("/proc/" + std::to_string(child)).c_str(), &entry) == 0) seen.procOwner = entry.st_uid;
  close(writer);
  waitpid(child, &status, 0);
  return seen;
}

// The program's policy at the key wait after `keys`: they end with snapshots, taken at that
// wait, into a named pipe of the least size that nobody reads, so that the program blocks
// writing them there; once it does, the policy is read, then the pipe is drained.
Started PolicyAtKeyWait(const std::string& program, const std::string& folder,
                        const std::string& keys) {
  Started seen;
  const std::string keyFile = folder + "/keys", screens = folder + "/screens",
                    errFile = folder + "/err";
  WriteWholeFile(keyFile, keys);
  WriteWholeFile(errFile, "");
  if (mkfifo(screens.c_str(), 0600) != 0 || chown(screens.c_str(), user.uid, user.gid) != 0 ||
      chown(errFile.c_str(), user.uid, user.gid) != 0)
    return seen;
  const int reader = open(screens.c_str(), O_RDONLY | O_NONBLOCK);
  if (reader < 0) return seen;
  const int capacity = fcntl(reader, F_SETPIPE_SZ, 4096);
  const pid_t child = fork();
  if (child == 0) {
    BecomeUser();
    if (!std::freopen("/dev/null", "wb", stdout) || !std::freopen(errFile.c_str(), "wb", stderr))
      _exit(126);
    execl(program.c_str(), program.c_str(), "--sim", "--real-time", "--keys", keyFile.c_str(),
          "--screen", screens.c_str(), nullptr);
    _exit(127);
  }
  // Blocked in the write: the kernel names the wait pipe_write (anon_pipe_write in newer ones).
  const auto blocked = [child] {
    return ReadWholeFile("/proc/" + std::to_string(child) + "/wchan").find("pipe_write") !=
           std::string::npos;
  };
  int status = 0;
  while (child > 0 && capacity > 0 && !blocked()) {
    if (waitpid(child, &status, WNOHANG) == child) {
      close(reader);
      return seen;
    }
    usleep(1000);
  }
  if (child > 0) seen.policy = PolicyOf(child);
  fcntl(reader, F_SETFL, 0);
  char drain[4096];
  while (read(reader, drain, sizeof drain) > 0) {
  }
  close(reader);
  if (child > 0) waitpid(child, &status, 0);
  seen.err = ReadWholeFile(errFile);
  return seen;
}

// The program holds no capability for anyone, so each user may trace their own run.
TEST_F(RealTimeRightTest, TheProgramHoldsNoCapability) {
  const std::string fifo = folder + "/keys";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool inLp : {true, false}) {
    const Started run = StartAndLook(program, fifo, inLp);
    EXPECT_EQ(run.caps,
              "CapInh:\t0000000000000000\nCapPrm:\t0000000000000000\nCapEff:\t0000000000000000\n"
              "CapAmb:\t0000000000000000\n") << inLp;
    EXPECT_EQ(run.procOwner, user.uid) << inLp;
  }
}

// After a chip sequence in real time the member's program waits for its next key as ordinary
// work again: without the capability only SCHED_OTHER|SCHED_RESET_ON_FORK leaves SCHED_FIFO.
TEST_F(RealTimeRightTest, TheMemberIsOrdinaryAgainAtTheNextKeyWait) {
  user.inLp = true;
  const Started member = PolicyAtKeyWait(
      program, folder, "<Enter><Down><Down><Down><Down><Enter>1<Enter><Snap><Snap><Snap><Snap>");
  EXPECT_EQ(member.policy, SCHED_OTHER);
  EXPECT_EQ(member.err.find("real-time"), std::string::npos) << member.err;
}

}  // namespace

#include "platform/system/lock_wait.h"

#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Between two tries: short beside the minutes a holder may keep the lock, long beside the
// cost of one try.
constexpr auto TryInterval = std::chrono::milliseconds(10);

}  // namespace

std::chrono::milliseconds LockWaitLimitFromEnvironment() {
  constexpr std::chrono::milliseconds Standard{60000};
  const char* text = std::getenv("Z8PROG_LOCK_WAIT");
  if (text == nullptr || *text == '\0') return Standard;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds > 0) || seconds > 86400) return Standard;
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
}

namespace {

std::string ProcessName(const std::string& pid) {
  std::ifstream comm("/proc/" + pid + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::string ProcessUser(const std::string& pid) {
  struct stat info {};
  if (stat(("/proc/" + pid).c_str(), &info) != 0) return "";
  const passwd* entry = getpwuid(info.st_uid);
  return entry != nullptr ? entry->pw_name : std::to_string(info.st_uid);
}

}  // namespace

std::string LimitText(const LockWait& wait) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(wait.limit.count()) / 1000);
  return text;
}

std::string LockHolder(int handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return "another process";
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has "->" after the
  // number.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, type, advisory, access, pid, id;
    fields >> number >> type;
    if (type != "FLOCK") continue;
    fields >> advisory >> access >> pid >> id;
    if (id != file || pid.empty() || pid[0] == '-' || pid == "0") continue;
    const std::string name = ProcessName(pid);
    const std::string user = ProcessUser(pid);
    std::string text = "process " + pid;
    if (!name.empty() || !user.empty())
      text += " (" + name + (name.empty() || user.empty() ? "" : ", ") +
              (user.empty() ? "" : "user " + user) + ")";
    return text;
  }
  return "another process";
}

LockOutcome WaitForLock(int handle, const LockWait& wait, const std::string& subject,
                        const std::string& waiting, std::string& holder) {
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  for (;;) {
    if (flock(handle, LOCK_EX | LOCK_NB) == 0) return LockOutcome::Taken;
    if (errno != EWOULDBLOCK && errno != EINTR) return LockOutcome::Failed;
    const auto waited = std::chrono::steady_clock::now() - start;
    // Said before the limit is looked at: a wait that runs out always said it waited.
    if (!told && waited >= wait.noticeAfter) {
      told = true;
      if (wait.notice)
        wait.notice(subject + ": locked by " + LockHolder(handle) + "; " + waiting + " (at most " +
                    LimitText(wait) + ")");
    }
    const bool stop = waited >= wait.stopGrace && wait.stopAsked && wait.stopAsked();
    if (stop || waited >= wait.limit) {
      holder = LockHolder(handle);
      return stop ? LockOutcome::Stopped : LockOutcome::TimedOut;
    }
    // A stop signal cuts the pause short.
    const auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(TryInterval);
    const struct timespec interval {0, static_cast<long>(pause.count())};
    nanosleep(&interval, nullptr);
  }
}

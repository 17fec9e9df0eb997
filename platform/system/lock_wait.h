// Waiting for an exclusive flock that another process may hold. Whoever can open a file can
// lock it (a reader too), so no wait is without end: it is given up at a limit or when a
// stop is asked for, and after a while it says who holds the lock (from /proc/locks).
#pragma once
#include <chrono>
#include <functional>
#include <string>

struct LockWait {
  std::chrono::milliseconds limit{60000};       // given up after this long
  std::chrono::milliseconds noticeAfter{1000};  // then `notice` says, once, who holds it
  std::function<void(const std::string& line)> notice;  // empty: nothing said
  std::function<bool()> stopAsked;              // asked between tries; true gives up
  // A stop is taken only once the wait has lasted this long: a writer that holds the lock
  // for a moment (another station's line) is always waited for.
  std::chrono::milliseconds stopGrace{0};
};

enum class LockOutcome { Taken, Stopped, TimedOut, Failed };

// The program's limit: 60 s, or the seconds that the environment variable Z8PROG_LOCK_WAIT
// gives (a decimal number above 0, for tests). The program's whole wait: ProgramLockWait
// (platform/pc/program_waits.h).
std::chrono::milliseconds LockWaitLimitFromEnvironment();

// Takes LOCK_EX on `handle`, waiting as `wait` says. The notice reads "SUBJECT: locked by
// HOLDER; WAITING (at most 60 s)". Failed leaves errno set. `holder`: who held it when the
// wait was given up.
LockOutcome WaitForLock(int handle, const LockWait& wait, const std::string& subject,
                        const std::string& waiting, std::string& holder);

// Who holds a flock on the file open at `handle`: "process 1234 (less, user alice)", or
// "another process" when /proc/locks does not tell.
std::string LockHolder(int handle);

// The limit as the messages give it: "60 s", "2.5 s".
std::string LimitText(const LockWait& wait);

#include "platform/guardian.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/surviving_memory.h"

namespace {

struct SharedFlags {
  volatile sig_atomic_t crashStopDone = 0;
};
SharedFlags& shared = NewSurvivingObject<SharedFlags>();

struct Guardian {
  pid_t pid = 0;
  int pipeWrite = -1;
};
Guardian guardian;

// The pipe's write end is moved above the descriptors the run opens later (the ports): a
// dying process's files are closed in order of their numbers, so the ports are released
// before the guardian hears of the end.
constexpr int PipeFloor = 400;

int PidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The wait status from /proc/PID/stat (its exit_code field), read while the ended process
// waits to be collected; -1 once it has been, or when the field is not there.
int StatusFromStat(int statFd) {
  if (statFd < 0) return -1;
  char text[2048];
  const ssize_t got = pread(statFd, text, sizeof text - 1, 0);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* field = std::strrchr(text, ')');
  if (field == nullptr) return -1;
  // After the name come the fields from the third (the state) on; exit_code is the 52nd.
  const char state = field[2];
  if (state != 'Z' && state != 'X') return -1;
  int number = 2;
  long value = -1;
  for (const char* at = field + 1; *at != '\0'; ++at) {
    if (*at != ' ') continue;
    if (++number == 52) value = std::strtol(at + 1, nullptr, 10);
  }
  return value >= 0 ? static_cast<int>(value) : -1;
}

// The exit status the kernel keeps with a pidfd once the process has been collected
// (PIDFD_GET_INFO with PIDFD_INFO_EXIT, Linux 6.15 on): -1 where it cannot be had.
int StatusFromPidfd(int pidfd) {
  if (pidfd < 0) return -1;
  struct Info {  // the first version of struct pidfd_info
    uint64_t mask;
    uint64_t cgroupid;
    uint32_t ids[11];
    int32_t exitCode;
  } info{};
  static_assert(sizeof(Info) == 64);
  constexpr uint64_t InfoExit = 1u << 3;
  info.mask = InfoExit;
  const unsigned long request = _IOWR(0xFF, 11, Info);
  if (ioctl(pidfd, request, &info) != 0 || (info.mask & InfoExit) == 0) return -1;
  return info.exitCode;
}

void WaitReadable(int fd) {
  pollfd watch{fd, POLLIN, 0};
  while (poll(&watch, 1, -1) < 0 && errno == EINTR) {
  }
}

// The guardian's life: never returns.
[[noreturn]] void Guard(pid_t program, int pipeRead, int ready,
                        void (*afterEnd)(const ProgramEnding&)) {
  setsid();
  for (int signal = 1; signal < NSIG; ++signal) {
    switch (signal) {
      case SIGKILL: case SIGSTOP: case SIGCHLD:
      case SIGSEGV: case SIGBUS: case SIGFPE: case SIGILL: case SIGABRT: case SIGTRAP: case SIGSYS:
        continue;  // a fault of the guardian's own ends it: the program runs on without it
      default:
        ::signal(signal, SIG_IGN);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The program's standard input and output are not the guardian's to hold.
  if (const int null = open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  const int pidfd = PidDescriptor(program);
  const std::string statPath = "/proc/" + std::to_string(program) + "/stat";
  const int statFd = open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
  // Ended already (before the guardian could watch it): it had not gone past its start.
  if (getppid() != program) _exit(0);
  // Watching: the program may go on.
  while (write(ready, "", 1) < 0 && errno == EINTR) {
  }
  close(ready);

  char byte = 0;
  while (true) {
    const ssize_t got = read(pipeRead, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  // The end of the pipe comes as the program's files close: nothing is driven until it is
  // wholly gone (its pidfd readable; without one, the guardian handed to another parent).
  if (pidfd >= 0) {
    WaitReadable(pidfd);
  } else {
    while (getppid() == program) usleep(500);
  }
  ProgramEnding ending;
  int status = StatusFromStat(statFd);
  if (status < 0) status = StatusFromPidfd(pidfd);
  if (status >= 0) {
    ending.exited = WIFEXITED(status);
    ending.status = ending.exited ? WEXITSTATUS(status) : 0;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  ending.crashStopRan = shared.crashStopDone != 0;
  afterEnd(ending);
  _exit(0);
}

}  // namespace

bool StartGuardian(void (*afterEnd)(const ProgramEnding& ending)) {
  if (guardian.pid != 0 || !SurvivingMemoryShared()) return false;
  int ends[2];
  int readyEnds[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  if (pipe2(readyEnds, O_CLOEXEC) != 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  const int high = fcntl(ends[1], F_DUPFD_CLOEXEC, PipeFloor);
  if (high >= 0) {
    close(ends[1]);
    ends[1] = high;
  }
  shared.crashStopDone = 0;
  const pid_t program = getpid();
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[1]);
    close(readyEnds[0]);
    Guard(program, ends[0], readyEnds[1], afterEnd);
  }
  close(ends[0]);
  close(readyEnds[1]);
  // The run goes on once the guardian watches it, so that no ending escapes it; a guardian
  // that died first (the pipe ends empty) leaves the run without one.
  char byte = 0;
  ssize_t got = -1;
  while (pid > 0 && (got = read(readyEnds[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  close(readyEnds[0]);
  if (pid < 0 || got != 1) {
    if (pid > 0) while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    close(ends[1]);
    return false;
  }
  guardian = {pid, ends[1]};
  return true;
}

void StopGuardian() {
  if (guardian.pid == 0) return;
  kill(guardian.pid, SIGKILL);
  while (waitpid(guardian.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(guardian.pipeWrite);
  guardian = Guardian{};
}

void NoteCrashStopDone() { shared.crashStopDone = 1; }

#include "platform/system/guardian.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/system/surviving_memory.h"

namespace {

// What the program tells its guardian, in the shared page: plain stores only.
struct SharedFlags {
  volatile sig_atomic_t crashStopDone = 0;
  volatile sig_atomic_t endingSignal = 0;  // the crash signal the program ends by
  volatile sig_atomic_t exitedUnguarded = 0;  // exit() ran without the guardian's stop
  volatile sig_atomic_t endingsCaught = 0;
  volatile sig_atomic_t drovePort = 0;     // the guardian drove the port during a stop
  volatile int64_t droveAt = 0;            // when, in microseconds on the monotonic clock
  volatile int letGo[3] = {-1, -1, -1};    // port files the program let go of
};
SharedFlags& shared = NewSurvivingObject<SharedFlags>();

struct Guardian {
  pid_t pid = 0;
  int pipeWrite = -1;  // never written: its end tells the guardian the program is gone
  int asking = -1;     // a socket: the program's byte asks the guardian to close the port
                       // files it let go of, the guardian's byte answers it has
  std::array<int, 3> portFiles{-1, -1, -1};
};
Guardian guardian;

// How often the guardian looks whether the program is stopped: a stop inside a program
// pulse is parked well within 100 ms.
constexpr int StopLookMilliseconds = 10;
// How long the program waits for the guardian to close a port file it lets go of: the port
// is free for the next run only once both copies are closed.
constexpr int LetGoAnswerMilliseconds = 1000;

int PidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The wait status the kernel keeps with a pidfd once the process has ended (PIDFD_GET_INFO
// with PIDFD_INFO_EXIT, Linux 6.15 on): -1 where it cannot be had.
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

// Whether the program is stopped (by a signal or a tracer): the state field of its stat
// line, which every reader is shown. (How it ended is never taken from there: the exit code
// is hidden from readers without the right to trace it.)
bool Stopped(int statFd) {
  if (statFd < 0) return false;
  char text[512];
  const ssize_t got = pread(statFd, text, sizeof text - 1, 0);
  if (got <= 0) return false;
  text[got] = '\0';
  const char* name = std::strrchr(text, ')');
  return name != nullptr && name[1] == ' ' && (name[2] == 'T' || name[2] == 't');
}

void CloseLetGo(std::array<int, 3>& portFiles) {
  for (int& fd : portFiles) {
    if (fd < 0) continue;
    for (const int gone : shared.letGo)
      if (gone == fd) {
        close(fd);
        fd = -1;
      }
  }
}

ProgramEnding EndingNow(int pidfd, const std::array<int, 3>& portFiles) {
  ProgramEnding ending;
  ending.portFiles = portFiles;
  ending.crashStopRan = shared.crashStopDone != 0;
  if (const int status = StatusFromPidfd(pidfd); status >= 0) {
    ending.exited = WIFEXITED(status);
    ending.status = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  } else if (shared.endingSignal != 0) {
    ending.signal = shared.endingSignal;
  } else if (shared.exitedUnguarded != 0) {
    ending.exited = true;
  } else if (shared.endingsCaught != 0) {
    // Every catchable ending leaves a note or stops the guardian: this was none of them.
    ending.signal = SIGKILL;
  }
  return ending;
}

// The guardian's life: never returns.
[[noreturn]] void Guard(pid_t program, int pipeRead, int ready, int asked,
                        std::array<int, 3> portFiles, GuardianProcedures procedures) {
  setsid();
  if (procedures.atStart != nullptr) procedures.atStart();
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

  bool stopHandled = false;
  while (true) {
    pollfd watch[3] = {{pipeRead, POLLIN, 0}, {asked, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const int events = poll(watch, pidfd >= 0 ? 3 : 2, StopLookMilliseconds);
    if (events < 0 && errno != EINTR) break;
    if (watch[0].revents != 0) {
      char byte = 0;
      const ssize_t got = read(pipeRead, &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    if (pidfd >= 0 && watch[2].revents != 0) break;
    if ((watch[1].revents & POLLIN) != 0) {
      char byte = 0;
      if (read(asked, &byte, 1) == 1) {
        CloseLetGo(portFiles);
        while (send(asked, "", 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
      }
    }
    if (!stopHandled && procedures.whileStopped != nullptr && Stopped(statFd)) {
      procedures.whileStopped(EndingNow(-1, portFiles));
      stopHandled = shared.drovePort != 0;
    }
  }
  // Nothing is driven until the program is wholly gone (its pidfd readable; without one,
  // the guardian handed to another parent).
  if (pidfd >= 0) {
    pollfd gone{pidfd, POLLIN, 0};
    while (poll(&gone, 1, -1) < 0 && errno == EINTR) {
    }
  } else {
    while (getppid() == program) usleep(500);
  }
  CloseLetGo(portFiles);
  procedures.afterEnd(EndingNow(pidfd, portFiles));
  _exit(0);
}

// exit() called from anywhere but the run's own end (a library's): the guardian says so.
void NoteUnguardedExit() {
  if (guardian.pid != 0) shared.exitedUnguarded = 1;
}

}  // namespace

bool StartGuardian(const GuardianProcedures& procedures, const std::array<int, 3>& portFiles) {
  if (guardian.pid != 0 || !SurvivingMemoryShared() || procedures.afterEnd == nullptr) return false;
  // The end, the guardian's readiness, and the program's asks with their answers.
  int ends[2], readyEnds[2], askEnds[2];
  int* const pipes[] = {ends, readyEnds, askEnds};
  for (int made = 0; made < 3; ++made) {
    if (made < 2 ? pipe2(pipes[made], O_CLOEXEC) == 0
                 : socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, askEnds) == 0)
      continue;
    for (int i = 0; i < made; ++i) {
      close(pipes[i][0]);
      close(pipes[i][1]);
    }
    return false;
  }
  shared.crashStopDone = 0;
  shared.endingSignal = 0;
  shared.exitedUnguarded = 0;
  shared.drovePort = 0;
  for (volatile int& fd : shared.letGo) fd = -1;
  static const bool atExit = std::atexit(NoteUnguardedExit) == 0;
  (void)atExit;
  const pid_t program = getpid();
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[1]);
    close(readyEnds[0]);
    close(askEnds[1]);
    Guard(program, ends[0], readyEnds[1], askEnds[0], portFiles, procedures);
  }
  close(ends[0]);
  close(readyEnds[1]);
  close(askEnds[0]);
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
    close(askEnds[1]);
    return false;
  }
  guardian = {pid, ends[1], askEnds[1], portFiles};
  return true;
}

void StopGuardian() {
  if (guardian.pid == 0) return;
  kill(guardian.pid, SIGKILL);
  while (waitpid(guardian.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(guardian.pipeWrite);
  close(guardian.asking);
  guardian = Guardian{};
}

void NoteCrashStopDone() { shared.crashStopDone = 1; }
void NoteEndingSignal(int signal) { shared.endingSignal = signal; }
void NoteEndingsCaught(bool caught) { shared.endingsCaught = caught ? 1 : 0; }
int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

void NoteGuardianDrives() {
  shared.droveAt = MonotonicMicroseconds();
  shared.drovePort = 1;
}
std::chrono::microseconds GuardianDroveAgo() {
  return std::chrono::microseconds{shared.drovePort != 0 ? MonotonicMicroseconds() - shared.droveAt : 0};
}
bool GuardianDroveThePort() { return shared.drovePort != 0; }

void NotePortLetGo(int fd) {
  if (fd < 0 || guardian.pid == 0) return;
  bool held = false;
  for (int i = 0; i < 3; ++i) {
    if (guardian.portFiles[static_cast<size_t>(i)] != fd) continue;
    shared.letGo[i] = fd;
    guardian.portFiles[static_cast<size_t>(i)] = -1;
    held = true;
  }
  if (!held) return;
  // The guardian's copy closed before the program's: a guardian that is gone answers at once
  // (the pipe ends), one that does not answer in time is taken as gone.
  while (send(guardian.asking, "", 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
  pollfd answer{guardian.asking, POLLIN, 0};
  if (poll(&answer, 1, LetGoAnswerMilliseconds) > 0) {
    char byte = 0;
    while (recv(guardian.asking, &byte, 1, 0) < 0 && errno == EINTR) {
    }
  }
}

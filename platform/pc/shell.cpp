#include "platform/pc/shell.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/pc/backend.h"
#include "platform/system/real_time.h"

namespace {

constexpr const char* FallbackShell = "/bin/sh";

std::string LoginShell() {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_shell == nullptr || entry->pw_shell[0] == '\0') {
    return FallbackShell;
  }
  return entry->pw_shell;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartShell(const char* path, const char* name, bool nullInput) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGINT, &standard, nullptr);
  sigaction(SIGQUIT, &standard, nullptr);
  sigaction(SIGPIPE, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  RestoreRealTimeLimitInChild();
  if (nullInput) {
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
    } else {
      close(STDIN_FILENO);
    }
  }
  // The program's own files (trace, snapshots, ports) stay out of the shell.
  close_range(3, ~0U, 0);
  char* const argv[] = {const_cast<char*>(name), nullptr};
  execv(path, argv);
  _exit(127);
}

}  // namespace

void RunUserShell(bool nullInput) {
  const std::string path = LoginShell();
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  // Like system(): while the shell runs, Ctrl-C and Ctrl-\ at the terminal are the
  // shell's, not a request to stop this program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInt {}, oldQuit {};
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const pid_t child = fork();
  if (child == 0) StartShell(path.c_str(), name.c_str(), nullInput);
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A failed fork: the program goes straight on, as when the interpreter is missing.

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
}

void RunCommandInterpreter() { CurrentBackend().RunShell(); }

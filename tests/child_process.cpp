/*
 * Forks a child, puts its streams on files and replaces it by the program; the parent later turns
 * the raw wait status into one number. Environment changes such as the preload belong in the
 * inChild hook, since execv passes the child's environment on.
 */
#include "tests/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

pid_t StartChild(const std::vector<std::string>& command, const ChildStreams& streams,
                 const std::function<void()>& inChild) {
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  // The pointers lead into args, which must stay unchanged until execv.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);  // else the child's freopen writes out what this process still buffers
  const pid_t child = fork();
  if (child != 0) return child;
  if (!std::freopen(streams.in.c_str(), "rb", stdin) ||
      !std::freopen(streams.out.c_str(), "wb", stdout) ||
      !std::freopen(streams.err.c_str(), "wb", stderr))
    _exit(126);
  setsid();
  if (inChild) inChild();
  execv(argv[0], argv.data());
  _exit(127);
}

int EndStatus(int waitStatus) {
  // Death by signal 9, for example, gives 137.
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

int WaitForChild(pid_t child) {
  int waitStatus = 0;
  // Zero or -1 would make waitpid wait for other children, so a failed fork is caught first.
  if (child <= 0 || waitpid(child, &waitStatus, 0) != child) return -1;
  return EndStatus(waitStatus);
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

void PreloadIntoProgram(const std::string& libraries) {
  setenv("LD_PRELOAD", libraries.c_str(), 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
}

#include "platform/system/real_time_right.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/system/real_time_grant.h"

#ifndef Z8_HELPER_FROM_BINDIR
#define Z8_HELPER_FROM_BINDIR "../libexec/z8prog/z8prog-realtime"
#endif

std::string RealTimeHelperPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (self.parent_path() / Z8_HELPER_FROM_BINDIR).lexically_normal().string();
}

RealTimeRight AskRealTimeHelper() {
  const std::string path = RealTimeHelperPath();
  if (path.empty()) return RealTimeRight::None;
  // Its streams go to the null device (the full screen may be on the terminal), it gets none
  // of the program's files and an empty environment.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string tid = std::to_string(gettid());
  char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(tid.c_str()), nullptr};
  char* const envp[] = {nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == ENOENT || spawned == ENOTDIR) return RealTimeRight::None;
  if (spawned != 0) return RealTimeRight::NotInGroup;  // EACCES: the file's mode keeps us out
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return RealTimeRight::Withheld;
  }
  if (!WIFEXITED(status)) return RealTimeRight::Withheld;
  switch (WEXITSTATUS(status)) {
    case HelperGranted:
      return RealTimeRight::Granted;
    case HelperNoRight:
      return RealTimeRight::TurnedOff;
    default:
      return RealTimeRight::Withheld;
  }
}

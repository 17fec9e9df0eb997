#include "platform/system/output_reason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string FolderOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string SystemReason(const char* tried) { return std::string(tried) + ": " + std::strerror(errno); }

}  // namespace

std::string OutputProblem(const std::string& name) {
  struct stat info{};
  if (stat(name.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return "is a folder";
    if (S_ISFIFO(info.st_mode)) {
      const int handle = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (handle >= 0) {
        close(handle);
        return {};
      }
      return errno == ENXIO ? "is a FIFO that no process reads" : SystemReason("cannot be opened");
    }
    if (access(name.c_str(), W_OK) != 0) return SystemReason("cannot be written");
    if (!S_ISREG(info.st_mode)) return {};  // a device is written in place, not beside
  } else if (errno != ENOENT) {
    return SystemReason("cannot be created");
  }
  const std::string folder = FolderOf(name);
  if (stat(folder.c_str(), &info) != 0) {
    return errno == ENOENT ? "the folder " + folder + " does not exist"
                           : SystemReason("cannot be created");
  }
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "the folder " + folder + " cannot be written: " + std::strerror(errno);
  return {};
}

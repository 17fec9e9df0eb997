#include "platform/pc/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pc/program_end.h"

namespace {

std::string SystemReason(const char* tried) { return std::string(tried) + ": " + std::strerror(errno); }

// What a file of this kind is, for a refusal; empty when it may be read.
std::string Refusal(const struct stat& info) {
  if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a file";
  if (S_ISSOCK(info.st_mode)) return "is a socket, not a file";
  return "is not a regular file";
}

// A stop signal that interrupted a wait ends the program, the file closed first.
void HonourStop(int handle, bool own) {
  if (!StopRequested()) return;
  if (own) close(handle);
  HonourStopRequest();
}

}  // namespace

bool ReadInputFile(const std::string& name, std::size_t limit, std::vector<uint8_t>& bytes,
                   std::string& reason) {
  bytes.clear();
  const bool own = name != "-";
  struct stat info{};
  if (own && stat(name.c_str(), &info) != 0) {
    reason = SystemReason("cannot be opened");
    return false;
  }
  if (own && !(reason = Refusal(info)).empty()) return false;
  int handle = STDIN_FILENO;
  while (own && (handle = open(name.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
    if (errno != EINTR) {
      reason = SystemReason("cannot be opened");
      return false;
    }
    HonourStop(-1, false);  // a FIFO waits for its writer
  }
  // What was opened, not what the name showed a moment before.
  if (fstat(handle, &info) != 0) {
    reason = SystemReason("cannot be read");
  } else {
    reason = Refusal(info);
  }
  char block[8192];
  while (reason.empty()) {
    const ssize_t got = read(handle, block, sizeof block);
    if (got < 0 && errno == EINTR) {
      HonourStop(handle, own);
      continue;
    }
    if (got < 0) {
      reason = SystemReason("cannot be read");
    } else if (got == 0) {
      break;
    } else if (static_cast<std::size_t>(got) > limit - bytes.size()) {
      reason = "is longer than " + std::to_string(limit >> 20) + " MiB, not a file for the chip";
    } else {
      bytes.insert(bytes.end(), block, block + got);
    }
  }
  if (own) close(handle);
  if (reason.empty()) return true;
  bytes.clear();
  return false;
}

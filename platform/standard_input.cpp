/*
 * Reads standard input in blocks of up to 8 KiB and passes each through WriteAll to a file made by
 * mkstemp. A failure inside the loop sets the error text and breaks out, so that one place closes
 * the handle and removes the copy. On success the file stays until RemoveStandardInputCopy is
 * called.
 */
#include "platform/standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/program_end.h"

namespace {

// Writes all of `data`; false on a failure.
bool WriteAll(int handle, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t done = write(handle, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

bool CopyStandardInput(std::string& path, std::string& error) {
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                     "/z8prog-stdin-XXXXXX";
  // mkstemp overwrites the six X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> chars(name.begin(), name.end());
  chars.push_back('\0');
  const int handle = mkstemp(chars.data());
  if (handle < 0) {
    error = std::string("standard input: no temporary file for it: ") + std::strerror(errno);
    return false;
  }
  path = chars.data();
  char block[8192];
  size_t total = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, block, sizeof block);
    if (got < 0 && errno == EINTR && StopRequested()) {
      // Removed first, because HonourStopRequest ends the program.
      close(handle);
      RemoveStandardInputCopy(path);
      HonourStopRequest();  // as at every file block read
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::string("standard input: cannot be read: ") + std::strerror(errno);
      break;
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
    // Checked before the block is written, so the copy never outgrows the limit: 16777216 bytes
    // pass, one more is refused.
    if (total > MaxStandardInputBytes) {
      error = "standard input: longer than ";
      error += std::to_string(MaxStandardInputBytes >> 20) + " MiB, not a file for the chip";
      break;
    }
    if (!WriteAll(handle, block, static_cast<size_t>(got))) {
      error = std::string("standard input: cannot be copied to ") + path + ": " +
              std::strerror(errno);
      break;
    }
  }
  // close can report a late write error; an earlier error is kept.
  if (close(handle) != 0 && error.empty())
    error = std::string("standard input: cannot be copied: ") + std::strerror(errno);
  // Success is judged by this text alone, so `error` must be empty on entry.
  if (error.empty()) return true;
  RemoveStandardInputCopy(path);
  return false;
}

void RemoveStandardInputCopy(std::string& path) {
  if (path.empty()) return;
  unlink(path.c_str());
  path.clear();
}

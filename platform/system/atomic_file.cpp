#include "platform/system/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// 64 bits no other user can foresee: the kernel's random bytes, or where they are not to be
// had at once, the clock, the process and a count mixed (splitmix64).
uint64_t UnforeseeableBits() {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  static uint64_t count = 0;
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
         (static_cast<uint64_t>(getpid()) << 40) ^ (++count * 0x9E3779B97F4A7C15ull);
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
  return bits ^ (bits >> 31);
}

// The folder part of `path` into `folder` ("." for a bare name); false when it does not fit.
bool FolderInto(const char* path, char (&folder)[TemporaryNameSize]) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::memcpy(folder, ".", 2);
    return true;
  }
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  if (length >= sizeof folder) return false;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return true;
}

bool WriteAllAt(int handle, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  off_t offset = 0;
  while (size > 0) {
    const ssize_t wrote = pwrite(handle, at, size, offset);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    at += wrote;
    offset += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

// How the new content reaches the file: through the temporary `name` (renamed over it), or
// written in place through `target`.
struct Replacement {
  int temporary = -1;
  int target = -1;
  char name[TemporaryNameSize] = {};
};

void Abandon(Replacement& replacement) {
  if (replacement.temporary >= 0) {
    close(replacement.temporary);
    unlink(replacement.name);
  }
  if (replacement.target >= 0) close(replacement.target);
  replacement.temporary = replacement.target = -1;
}

// The file itself opened for writing in place, without following a link and refusing
// anything but a regular file (opened non-blocking, so that a FIFO cannot hang it).
int OpenInPlace(const char* path) {
  const int handle = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return -1;
  struct stat info {};
  const int flags = fcntl(handle, F_GETFL);
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(handle);
    errno = EINVAL;
    return -1;
  }
  return handle;
}

// 0, or the errno that stops the replacement (nothing then left open or made).
int Begin(const char* path, Replacement& replacement) {
  struct stat old {};
  const bool exists = stat(path, &old) == 0;
  if (!exists && errno != ENOENT) return errno;
  // An old file's content is readable by no one else until the temporary has its mode.
  replacement.temporary = CreateTemporaryBeside(path, exists ? 0600 : 0666, replacement.name);
  if (replacement.temporary < 0) return errno;
  if (!exists) return 0;
  // Giving the file away works for root, and for its owner with its group; the permissions
  // go on after it, as a change of owner clears the set-id bits.
  [[maybe_unused]] const int given = fchown(replacement.temporary, old.st_uid, old.st_gid);
  struct stat made {};
  const bool kept = fstat(replacement.temporary, &made) == 0 && made.st_uid == old.st_uid &&
                    made.st_gid == old.st_gid;
  if (kept || !S_ISREG(old.st_mode)) {
    if (fchmod(replacement.temporary, old.st_mode & 07777) == 0) return 0;
  } else {
    close(replacement.temporary);
    unlink(replacement.name);
    replacement.temporary = -1;
    replacement.target = OpenInPlace(path);
    if (replacement.target >= 0) return 0;
  }
  const int failure = errno;
  Abandon(replacement);
  return failure;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ResolvedPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

int CreateTemporaryBeside(const char* path, mode_t mode, char (&name)[TemporaryNameSize]) {
  static constexpr char Suffix[] = ".z8tmp-";
  static constexpr char Digits[] = "0123456789abcdef";
  const char* slash = std::strrchr(path, '/');
  const size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
  const size_t base = std::strlen(path + folder);
  const size_t length = folder + 1 + base + (sizeof Suffix - 1) + 16;
  if (length >= sizeof name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(name, path, folder);
  name[folder] = '.';
  std::memcpy(name + folder + 1, path + folder, base);
  std::memcpy(name + folder + 1 + base, Suffix, sizeof Suffix - 1);
  char* digits = name + length - 16;
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t bits = UnforeseeableBits();
    for (int i = 0; i < 16; ++i, bits >>= 4) digits[i] = Digits[bits & 15];
    name[length] = '\0';
    const int handle =
        open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (handle >= 0 || errno != EEXIST) return handle;
  }
  return -1;
}

int CommitTemporaryFile(int handle, const char* temporary, const char* path, const char* folder) {
  int failure = fsync(handle) != 0 ? errno : 0;
  // A close cut by a signal has still closed the file (Linux), and the data is on the disk.
  if (close(handle) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure == 0 && rename(temporary, path) != 0) failure = errno;
  if (failure != 0) {
    unlink(temporary);
    return failure;
  }
  const int folderHandle = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderHandle >= 0) {
    fsync(folderHandle);
    close(folderHandle);
  }
  return 0;
}

int WriteFileAtomically(const char* path, const void* data, size_t size) {
  char folder[TemporaryNameSize];
  if (!FolderInto(path, folder)) return ENAMETOOLONG;
  Replacement replacement;
  if (const int failure = Begin(path, replacement)) return failure;
  if (replacement.target >= 0) {
    // In place: the old bytes overwritten, then the file cut to the new length.
    const bool ok = WriteAllAt(replacement.target, data, size) &&
                    ftruncate(replacement.target, static_cast<off_t>(size)) == 0 &&
                    fsync(replacement.target) == 0;
    const int failure = ok ? 0 : errno;
    Abandon(replacement);
    return failure;
  }
  if (!WriteAllAt(replacement.temporary, data, size)) {
    const int failure = errno;
    Abandon(replacement);
    return failure;
  }
  return CommitTemporaryFile(replacement.temporary, replacement.name, path, folder);
}

int CheckReplaceable(const char* path) {
  Replacement replacement;
  const int failure = Begin(path, replacement);
  Abandon(replacement);
  return failure;
}

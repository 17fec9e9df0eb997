// DOS-style file operations over POSIX files: open, block read and write, close, and the
// safe replacement of a saved file (temporary file, flush, rename).
#include "platform/pc/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/system/atomic_file.h"
#include "platform/pc/dos_file_internal.h"
#include "platform/pc/program_end.h"

namespace {

uint8_t ReadSideCode(int error) { return DosCodeForErrno(error, DosReadError); }

// Creating never reports "file not found": a folder that vanished is a missing path.
uint8_t WriteSideCode(int error) {
  const uint8_t code = DosCodeForErrno(error, DosWriteError);
  return code == DosFileNotFound ? DosPathNotFound : code;
}

bool ClearNonBlocking(int handle) {
  const int flags = fcntl(handle, F_GETFL);
  return flags >= 0 && fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Where a dangling symbolic link at `path` points (followed through further dangling links),
// or `path` itself when it is no link. Empty when the links go round in a loop.
std::string FollowDanglingLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return {};
}

// Copies what the temporary file holds over the target itself: the target keeps its inode,
// so its owner and group, which a rename would lose.
uint8_t CopyOverTarget(int temporary, const std::string& target) {
  if (lseek(temporary, 0, SEEK_SET) != 0) return WriteSideCode(errno);
  const int handle = open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return WriteSideCode(errno);
  uint8_t code = 0;
  char block[4096];
  for (;;) {
    const ssize_t got = read(temporary, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) code = DosWriteError;
      break;
    }
    for (ssize_t put = 0; put < got && code == 0;) {
      const ssize_t n = write(handle, block + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) code = n < 0 ? WriteSideCode(errno) : DosWriteError;
      else put += n;
    }
    if (code != 0) break;
  }
  if (code == 0 && fsync(handle) != 0) code = WriteSideCode(errno);
  if (close(handle) != 0 && code == 0) code = WriteSideCode(errno);
  return code;
}

// A new temporary file beside `target` (platform/system/atomic_file.h): 0600 while it stands in for
// an existing file, whose permissions it takes later, else 0666 less the umask.
int CreateTemporaryFor(const std::string& target, bool replacing, std::string& tempPath) {
  char name[TemporaryNameSize];
  const int handle = CreateTemporaryBeside(target.c_str(), replacing ? 0600 : 0666, name);
  if (handle >= 0) tempPath = name;
  return handle;
}

}  // namespace

uint8_t DosOpenRead(std::string_view name, DosInputFile& file) {
  file.handle = -1;
  const FoundName found = FindDosName(name);
  if (found.code != 0) return found.code;
  if (!found.exists) return DosFileNotFound;
  if (!S_ISREG(found.info.st_mode)) return DosAccessDenied;
  // Non-blocking only while opening, so that a name swapped for a FIFO cannot hang us.
  const int handle = open(found.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return ReadSideCode(errno);
  struct stat info {};
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || !ClearNonBlocking(handle)) {
    close(handle);
    return DosAccessDenied;
  }
  file.handle = handle;
  return 0;
}

uint8_t DosRead(DosInputFile& file, std::span<uint8_t> block, std::size_t& count) {
  // A load of any size can be stopped: a stop signal is honoured between blocks.
  if (StopRequested()) HonourStopRequest();
  count = 0;
  if (file.handle < 0) return DosReadError;
  if (block.size() > DosBlockSize) block = block.first(DosBlockSize);
  while (count < block.size()) {
    const ssize_t got = read(file.handle, block.data() + count, block.size() - count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      count = 0;
      return DosReadError;
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  return 0;
}

void DosClose(DosInputFile& file) {
  if (file.handle >= 0) close(file.handle);
  file.handle = -1;
}

uint8_t DosCreate(std::string_view name, DosOutputFile& file) {
  file = DosOutputFile{};
  const FoundName found = FindDosName(name);
  if (found.code != 0) return found.code == DosFileNotFound ? DosPathNotFound : found.code;

  if (found.exists && S_ISDIR(found.info.st_mode)) return DosAccessDenied;
  if (found.exists && !S_ISREG(found.info.st_mode)) {
    // A device or FIFO: written in place, never renamed over.
    const int handle = open(found.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return WriteSideCode(errno);
    if (!ClearNonBlocking(handle)) {
      close(handle);
      return DosAccessDenied;
    }
    file.handle = handle;
    file.inPlace = true;
    return 0;
  }

  std::string target = found.path;
  if (!found.exists) {
    // A dangling link: the file it names is created, and the link stays.
    target = FollowDanglingLinks(target);
    if (target.empty()) return DosPathNotFound;
    struct stat folder {};
    if (stat(FolderOf(target).c_str(), &folder) != 0) return WriteSideCode(errno);
    if (!S_ISDIR(folder.st_mode)) return DosPathNotFound;
  } else {
    // A file the user may not write stays as it is, as a truncating create would refuse it.
    if (access(target.c_str(), W_OK) != 0) return WriteSideCode(errno);
    // Through a link, the file it points to is replaced, not the link.
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const int handle = CreateTemporaryFor(target, found.exists, file.tempPath);
  if (handle < 0) {
    file.tempPath.clear();
    return WriteSideCode(errno);
  }
  if (found.exists) {
    // The replacement keeps the owner and group where the system allows giving the file
    // away, and always the permissions. Where it does not, the commit writes the target in
    // place instead of renaming over it.
    [[maybe_unused]] const int given = fchown(handle, found.info.st_uid, found.info.st_gid);
    fchmod(handle, found.info.st_mode & 07777);
    struct stat made {};
    file.copyInPlace = fstat(handle, &made) != 0 || made.st_uid != found.info.st_uid ||
                       made.st_gid != found.info.st_gid;
  }
  file.handle = handle;
  file.targetPath = target;
  return 0;
}

uint8_t DosWrite(DosOutputFile& file, std::span<const uint8_t> data, std::size_t& count) {
  count = 0;
  if (file.handle < 0) return DosWriteError;
  if (data.size() > DosBlockSize) data = data.first(DosBlockSize);
  while (count < data.size()) {
    const ssize_t put = write(file.handle, data.data() + count, data.size() - count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return DosWriteError;
    count += static_cast<std::size_t>(put);
  }
  return 0;
}

uint8_t DosCommit(DosOutputFile& file) {
  if (file.handle < 0) return DosWriteError;
  if (file.inPlace) {
    const int closed = close(file.handle);
    file = DosOutputFile{};
    return closed == 0 ? 0 : DosWriteError;
  }
  if (file.copyInPlace) {
    const uint8_t code = fsync(file.handle) != 0 ? WriteSideCode(errno)
                                                 : CopyOverTarget(file.handle, file.targetPath);
    unlink(file.tempPath.c_str());
    close(file.handle);
    file = DosOutputFile{};
    return code;
  }
  const std::string folder = FolderOf(file.targetPath);
  const int failure = CommitTemporaryFile(file.handle, file.tempPath.c_str(),
                                          file.targetPath.c_str(), folder.c_str());
  file = DosOutputFile{};
  return failure == 0 ? 0 : WriteSideCode(failure);
}

bool DosIsFolder(std::string_view name) {
  const FoundName found = FindDosName(name);
  return found.code == 0 && found.exists && S_ISDIR(found.info.st_mode);
}

bool DosIsSpecialFile(std::string_view name) {
  const FoundName found = FindDosName(name);
  return found.code == 0 && found.exists && !S_ISDIR(found.info.st_mode) &&
         !S_ISREG(found.info.st_mode);
}

void DosAbort(DosOutputFile& file) {
  if (file.handle >= 0) close(file.handle);
  if (!file.tempPath.empty()) unlink(file.tempPath.c_str());
  file = DosOutputFile{};
}

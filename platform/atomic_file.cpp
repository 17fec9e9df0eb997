/*
 * Puts new content in place of a file by way of a temporary one. WriteFileAtomically fills the
 * temporary file and hands its open handle to CommitTemporaryFile, which a caller that wrote its
 * own temporary file can also use directly, as DosCommit does. Both take ready-made C strings, so
 * the caller works out the folder and the temporary name beforehand.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TemporaryNameOf(const std::string& path) {
  return path + ".z8tmp-" + std::to_string(getpid());
}

int CommitTemporaryFile(int handle, const char* temporary, const char* path, const char* folder) {
  int failure = fsync(handle) != 0 ? errno : 0;
  // A close cut by a signal has still closed the file (Linux), and the data is on the disk.
  if (close(handle) != 0 && failure == 0 && errno != EINTR) failure = errno;
  // Renaming only after a successful flush and close keeps the old file until the new bytes are on
  // the disk.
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

int WriteFileAtomically(const char* path, const char* temporary, const char* folder,
                        const void* data, size_t size) {
  struct stat existing {};
  const mode_t mode = stat(path, &existing) == 0 ? (existing.st_mode & 07777) : 0666;
  const int handle = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (handle < 0) return errno;
  const char* at = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t wrote = write(handle, at, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write that returns 0 sets no errno; ENOSPC keeps the result from reading as 0, success.
      const int failure = wrote < 0 ? errno : ENOSPC;
      close(handle);
      unlink(temporary);
      return failure;
    }
    at += wrote;
    left -= static_cast<size_t>(wrote);
  }
  return CommitTemporaryFile(handle, temporary, path, folder);
}

#include "platform/system/locked_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/system/atomic_file.h"
#include "platform/system/lock_wait.h"

namespace {

std::string SystemText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int handle, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(handle, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Opens the journal for appending (created when missing), refusing anything but a regular
// file: a FIFO could hang the run or fail its fsync, a folder or a device takes no lines.
// Opened non-blocking so that a FIFO without a reader cannot hang the open itself.
int OpenJournal(const std::string& path, std::string& error) {
  // Read as well as written, to see whether its last line was cut; a journal that may only
  // be written is appended to all the same.
  constexpr int Flags = O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // A new journal is the writer's and its group's to read, no one else's.
  int handle = open(path.c_str(), O_RDWR | Flags, 0640);
  if (handle < 0 && errno == EACCES) handle = open(path.c_str(), O_WRONLY | Flags, 0640);
  if (handle < 0) {
    error = errno == EISDIR ? path + ": is a folder, not a file" : SystemText(path);
    if (errno == ENXIO) error = path + ": is not a regular file";
    return -1;
  }
  struct stat info {};
  if (fstat(handle, &info) != 0) {
    error = SystemText(path);
    close(handle);
    return -1;
  }
  const int flags = fcntl(handle, F_GETFL);
  if (!S_ISREG(info.st_mode) || flags < 0 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = path + (S_ISDIR(info.st_mode) ? ": is a folder, not a file" : ": is not a regular file");
    close(handle);
    return -1;
  }
  return handle;
}

// Whether the file opened non-blocking at `handle` is a regular file, then made blocking.
bool RegularMadeBlocking(int handle) {
  struct stat info {};
  const int status = fcntl(handle, F_GETFL);
  return fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && status >= 0 &&
         fcntl(handle, F_SETFL, status & ~O_NONBLOCK) == 0;
}

// `path` opened with `flags` (and O_NONBLOCK while opening, so that a FIFO cannot hang it),
// refusing anything but a regular file (-1 with errno EISDIR for a folder, else EINVAL);
// links are followed.
int OpenRegular(const std::string& path, int flags) {
  const int handle = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0 || RegularMadeBlocking(handle)) return handle;
  struct stat info {};
  const bool folder = fstat(handle, &info) == 0 && S_ISDIR(info.st_mode);
  close(handle);
  errno = folder ? EISDIR : EINVAL;
  return -1;
}

// The counter's lock file, opened for reading (flock needs no more, so anyone who may read
// the counter may take its lock); made when missing with the counter's permissions and,
// where the writer may give it, its group. Never through a link, and only a regular file.
int OpenCounterLock(const std::string& lockPath, const struct stat& counter, std::string& error) {
  constexpr int Flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int handle = -1;
  for (int attempt = 0; handle < 0 && attempt < 3; ++attempt) {
    handle = open(lockPath.c_str(), Flags);
    if (handle >= 0 || errno != ENOENT) break;
    handle = open(lockPath.c_str(), Flags | O_CREAT | O_EXCL, counter.st_mode & 0666);
    if (handle >= 0) {
      [[maybe_unused]] const int given = fchown(handle, static_cast<uid_t>(-1), counter.st_gid);
      fchmod(handle, counter.st_mode & 0666);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (handle < 0) {
    error = errno == ELOOP ? lockPath + ": is a symbolic link, not a lock file"
                           : SystemText(lockPath);
    return -1;
  }
  if (!RegularMadeBlocking(handle)) {
    error = lockPath + ": is not a regular file";
    close(handle);
    return -1;
  }
  return handle;
}

// Whether the file's last byte is a line end (true for an empty file too).
bool EndsWithLineEnd(int handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0 || info.st_size == 0) return true;
  char last = 0;
  ssize_t got = 0;
  do got = pread(handle, &last, 1, info.st_size - 1); while (got < 0 && errno == EINTR);
  return got != 1 || last == '\n';
}

}  // namespace

bool AppendJournalLine(const std::string& path, const std::function<std::string()>& makeLine,
                       const LockWait& wait, bool& repaired, std::string& error) {
  repaired = false;
  const int handle = OpenJournal(path, error);
  if (handle < 0) return false;
  std::string holder;
  const LockOutcome locked =
      WaitForLock(handle, wait, "--journal " + path, "the record waits", holder);
  bool ok = locked == LockOutcome::Taken;
  if (locked == LockOutcome::Failed) error = SystemText(path + ": lock");
  // Given up: the record goes whole at the end of the message, so that it can be added by
  // hand; the journal is left as it was.
  if (locked == LockOutcome::Stopped || locked == LockOutcome::TimedOut)
    error = path + ": locked by " + holder +
            (locked == LockOutcome::Stopped ? ", and a stop was asked for"
                                            : " for " + LimitText(wait)) +
            "; this record was not written to it: " + makeLine();
  // A line cut short (a full disk, a size limit, a power cut) is ended first, so that this
  // line stands whole on its own.
  std::string text = ok ? makeLine() + "\n" : "";
  if (ok && !EndsWithLineEnd(handle)) {
    text.insert(text.begin(), '\n');
    repaired = true;
  }
  struct stat before {};
  if (ok && fstat(handle, &before) != 0) before.st_size = -1;
  if (ok && !(WriteAll(handle, text) && fsync(handle) == 0)) {
    error = SystemText(path + ": write");
    ok = false;
    // What part of the line went in is taken out again, where the system lets it: the
    // journal keeps only whole lines (a cut one left here is ended by the next writer).
    if (before.st_size >= 0 && ftruncate(handle, before.st_size) == 0) fsync(handle);
  }
  if (locked == LockOutcome::Taken) flock(handle, LOCK_UN);
  close(handle);
  return ok;
}

bool JournalWritable(const std::string& path, bool& notRegular, std::string& error) {
  notRegular = false;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    notRegular = true;
    error = path + (S_ISDIR(info.st_mode) ? ": is a folder, not a file" : ": is not a regular file");
    return false;
  }
  const int handle = OpenJournal(path, error);
  if (handle < 0) return false;
  close(handle);
  return true;
}

bool TakeCounter(const std::string& path, const LockWait& wait, CounterLock& lock,
                 uint64_t& value, bool& stopped, std::string& error) {
  stopped = false;
  ReleaseCounter(lock);
  // Through a link the counter is the file it points to, and its lock is beside that file:
  // stations that reach one counter through links share its lock.
  const std::string target = ResolvedPath(path);
  struct stat counter {};
  if (stat(target.c_str(), &counter) != 0) {
    error = SystemText(path);
    return false;
  }
  const std::string lockPath = target + ".lock";
  std::string problem;
  const int handle = OpenCounterLock(lockPath, counter, problem);
  if (handle < 0) {
    error = problem;
    return false;
  }
  std::string holder;
  const LockOutcome locked =
      WaitForLock(handle, wait, "--serial " + lockPath, "the serial number waits", holder);
  if (locked == LockOutcome::Stopped) {
    close(handle);
    stopped = true;
    return false;
  }
  if (locked != LockOutcome::Taken) {
    error = locked == LockOutcome::TimedOut
                ? lockPath + ": locked by " + holder + " for " + LimitText(wait) +
                      "; no number was taken"
                : SystemText(lockPath + ": lock");
    close(handle);
    return false;
  }
  lock.lockHandle = handle;
  lock.path = target;
  lock.name = path;

  const int file = OpenRegular(target, O_RDONLY);
  if (file < 0) {
    error = errno == EINVAL    ? path + ": is not a regular file"
            : errno == EISDIR ? path + ": cannot be read: " + std::strerror(errno)
                              : SystemText(path);
    ReleaseCounter(lock);
    return false;
  }
  char text[64];
  ssize_t got = 0;
  do got = read(file, text, sizeof text); while (got < 0 && errno == EINTR);
  const int readError = got < 0 ? errno : 0;  // a folder: EISDIR
  close(file);
  if (readError != 0) {
    error = path + ": cannot be read: " + std::strerror(readError);
    ReleaseCounter(lock);
    return false;
  }
  std::string_view digits(text, got > 0 ? static_cast<size_t>(got) : 0);
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r' ||
                             digits.back() == ' '))
    digits.remove_suffix(1);
  const auto [end, result] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (got <= 0 || digits.empty() || result != std::errc{} || end != digits.data() + digits.size()) {
    error = path + ": holds no decimal number";
    ReleaseCounter(lock);
    return false;
  }
  // That the new number can be stored is known now.
  if (const int failure = CheckReplaceable(target.c_str())) {
    errno = failure;
    error = SystemText(path) + " (the new number could not be stored)";
    ReleaseCounter(lock);
    return false;
  }
  return true;
}

bool StoreCounter(CounterLock& lock, uint64_t value, std::string& error) {
  const std::string text = std::to_string(value) + "\n";
  if (const int failure = WriteFileAtomically(lock.path.c_str(), text.data(), text.size())) {
    errno = failure;
    error = SystemText(lock.name);
    return false;
  }
  return true;
}

void ReleaseCounter(CounterLock& lock) {
  if (lock.lockHandle >= 0) {
    flock(lock.lockHandle, LOCK_UN);
    close(lock.lockHandle);
  }
  lock = CounterLock{};
}

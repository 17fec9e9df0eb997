#include "platform/locked_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/program_end.h"

namespace {

std::string SystemText(const std::string& what) { return what + ": " + std::strerror(errno); }

// flock; `stoppable`: a stop signal while waiting ends the program as at every other wait.
// Any other failure is returned.
bool LockExclusive(int handle, bool stoppable) {
  while (flock(handle, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
    if (stoppable && StopRequested()) HonourStopRequest();
  }
  return true;
}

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
  int handle = open(path.c_str(), O_RDWR | Flags, 0666);
  if (handle < 0 && errno == EACCES) handle = open(path.c_str(), O_WRONLY | Flags, 0666);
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
                       bool& repaired, std::string& error) {
  repaired = false;
  const int handle = OpenJournal(path, error);
  if (handle < 0) return false;
  // The chip operation the line records is over: a stop waits until the line is written.
  bool ok = LockExclusive(handle, false);
  if (!ok) error = SystemText(path + ": lock");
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
  flock(handle, LOCK_UN);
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

bool TakeCounter(const std::string& path, CounterLock& lock, uint64_t& value, std::string& error) {
  ReleaseCounter(lock);
  const std::string lockPath = path + ".lock";
  const int handle = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (handle < 0) {
    error = SystemText(lockPath);
    return false;
  }
  if (!LockExclusive(handle, true)) {
    error = SystemText(lockPath + ": lock");
    close(handle);
    return false;
  }
  lock.lockHandle = handle;
  lock.path = path;

  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    error = SystemText(path);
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
  // The new number goes to a temporary file beside FILE: that it can be made is known now.
  const std::string temp = TemporaryNameOf(path);
  const int probe = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (probe < 0) {
    error = SystemText(temp) + " (the new number could not be stored)";
    ReleaseCounter(lock);
    return false;
  }
  close(probe);
  unlink(temp.c_str());
  return true;
}

bool StoreCounter(CounterLock& lock, uint64_t value, std::string& error) {
  const std::string text = std::to_string(value) + "\n";
  if (const int failure =
          WriteFileAtomically(lock.path.c_str(), TemporaryNameOf(lock.path).c_str(),
                              FolderOf(lock.path).c_str(), text.data(), text.size())) {
    errno = failure;
    error = SystemText(lock.path);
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

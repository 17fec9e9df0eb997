#include "platform/locked_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/program_end.h"

namespace {

std::string SystemText(const std::string& what) { return what + ": " + std::strerror(errno); }

// flock that a stop signal may interrupt; any other failure is returned.
bool LockExclusive(int handle) {
  while (flock(handle, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
    if (StopRequested()) HonourStopRequest();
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

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a new number is written before it replaces the counter file.
std::string TemporaryCounterPath(const std::string& path) {
  return path + ".z8tmp-" + std::to_string(getpid());
}

}  // namespace

bool AppendJournalLine(const std::string& path, const std::string& line, std::string& error) {
  const int handle = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (handle < 0) {
    error = SystemText(path);
    return false;
  }
  bool ok = LockExclusive(handle);
  if (!ok) error = SystemText(path + ": lock");
  if (ok && !(WriteAll(handle, line + "\n") && fsync(handle) == 0)) {
    error = SystemText(path + ": write");
    ok = false;
  }
  flock(handle, LOCK_UN);
  close(handle);
  return ok;
}

bool JournalWritable(const std::string& path, std::string& error) {
  const int handle = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (handle < 0) {
    error = SystemText(path);
    return false;
  }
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
  if (!LockExclusive(handle)) {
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
  close(file);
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
  const std::string temp = TemporaryCounterPath(path);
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
  const std::string temp = TemporaryCounterPath(lock.path);
  const int handle = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) {
    error = SystemText(temp);
    return false;
  }
  const bool written = WriteAll(handle, std::to_string(value) + "\n") && fsync(handle) == 0;
  close(handle);
  if (!written || rename(temp.c_str(), lock.path.c_str()) != 0) {
    error = SystemText(lock.path);
    unlink(temp.c_str());
    return false;
  }
  if (const int folder = open(FolderOf(lock.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    fsync(folder);
    close(folder);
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

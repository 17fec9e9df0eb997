// Files that several processes share: an append-only journal and a counter file.
//
// Journal: a regular file (created 0640 when missing; a folder, FIFO or device is refused).
// Each line is appended with O_APPEND under an exclusive flock and flushed to the disk with
// fsync before the lock is let go, so lines of several writers never mix and a power cut
// loses at most the line being written; a journal whose last line was cut so (no line end)
// gets its line end before the next line, so that every later line stands whole. Anyone who
// may read the journal can hold its lock: the wait for it is bounded (platform/system/lock_wait.h).
//
// Counter: the number in FILE (decimal text) is read under an exclusive flock on FILE.lock,
// which is held until the counter is released, so no two holders ever see the same number.
// A FILE that is a symbolic link is resolved once: the number is written where it points and
// the lock is beside that file. The lock file is opened for reading only (made with FILE's
// permissions), so every user who may read FILE can share it. A new number replaces FILE as
// platform/system/atomic_file.h does, keeping its owner, group and permissions.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/lock_wait.h"

// Appends the line that `makeLine` gives once the lock is held (so that it tells what was
// known when it was written), waiting for the lock as `wait` says. A wait given up (a stop
// asked for, or the limit reached) leaves the journal as it was, with `error` naming the
// holder and ending in the whole line, for the caller to show. False with
// `error` set when the line could not be appended in full.
// `repaired`: the journal ended in a cut line, which was ended first.
bool AppendJournalLine(const std::string& path, const std::function<std::string()>& makeLine,
                       const LockWait& wait, bool& repaired, std::string& error);
// Whether lines can be appended to the journal (created when missing); false with `error`
// set when not, `notRegular` when the name is there but is no regular file. Asked before a
// chip is touched, so that no chip goes unjournalled.
bool JournalWritable(const std::string& path, bool& notRegular, std::string& error);

struct CounterLock {
  int lockHandle = -1;
  std::string path;  // the counter's file, its links resolved
  std::string name;  // as the command line gave it, for the messages
};

// Waits for the lock as `wait` says, then reads the number. False with `error` set (the lock
// released) when FILE.lock cannot be opened or is no regular file, FILE holds no decimal
// number or could not take a new one (so a number is never used that could not be stored),
// or the lock was held by another for the wait's limit; false with `stopped` set (nothing
// else) when the wait was given up at a stop request.
bool TakeCounter(const std::string& path, const LockWait& wait, CounterLock& lock,
                 uint64_t& value, bool& stopped, std::string& error);
// Replaces the number (lock kept). False with `error` set; FILE is then unchanged.
bool StoreCounter(CounterLock& lock, uint64_t value, std::string& error);
void ReleaseCounter(CounterLock& lock);

// Files that several processes share: an append-only journal and a counter file.
//
// Journal: a regular file (created when missing; a folder, FIFO or device is refused). Each
// line is appended with O_APPEND under an exclusive flock and flushed to the disk with fsync
// before the lock is let go, so lines of several writers never mix and a power cut loses at
// most the line being written; a journal whose last line was cut so (no line end) gets its
// line end before the next line, so that every later line stands whole.
//
// Counter: the number in FILE (decimal text) is read under an exclusive flock on FILE.lock,
// which is held until the counter is released, so no two holders ever see the same number.
// A new number replaces FILE atomically (temporary file, fsync, rename), keeping its mode.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Appends the line that `makeLine` gives once the lock is held (so that it tells what was
// known when it was written). A stop signal while waiting for the lock does not end the
// wait: the line of a chip is always written, and the stop is honoured at the next wait. False with `error` set when it could not be appended in full.
// `repaired`: the journal ended in a cut line, which was ended first.
bool AppendJournalLine(const std::string& path, const std::function<std::string()>& makeLine,
                       bool& repaired, std::string& error);
// Whether lines can be appended to the journal (created when missing); false with `error`
// set when not, `notRegular` when the name is there but is no regular file. Asked before a
// chip is touched, so that no chip goes unjournalled.
bool JournalWritable(const std::string& path, bool& notRegular, std::string& error);

struct CounterLock {
  int lockHandle = -1;
  std::string path;
};

// Waits for the lock, then reads the number. False with `error` set (the lock released)
// when FILE.lock cannot be opened, FILE holds no decimal number or its folder takes no new
// FILE (so a number is never used that could not be stored). A stop signal while waiting
// ends the program as at every other wait.
bool TakeCounter(const std::string& path, CounterLock& lock, uint64_t& value, std::string& error);
// Replaces the number (lock kept). False with `error` set; FILE is then unchanged.
bool StoreCounter(CounterLock& lock, uint64_t value, std::string& error);
void ReleaseCounter(CounterLock& lock);

// The program's waits for the files several processes share (platform/system/locked_files.h): how
// long, what it says meanwhile and when it gives up are the program's, and ask its PC.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/lock_wait.h"
#include "platform/system/locked_files.h"

// The program's wait (the program and its guardian): limit 60 s, or the seconds that the
// environment variable Z8PROG_LOCK_WAIT gives (a decimal number above 0, for tests); the
// notice after a second on standard error (not while the full screen is drawn there); from
// then on given up at a stop request that nothing waits on (StopAwaited).
LockWait ProgramLockWait();

// A journal line appended with the program's wait (60 s, the holder named after a second,
// given up on a stop request), for the program and its guardian.
bool AppendJournalLine(const std::string& path, const std::function<std::string()>& makeLine,
                       bool& repaired, std::string& error);

// The counter taken with the program's wait, but that a stop request ends the program as at
// every other wait (it comes before the chip); otherwise as TakeCounter above.
bool TakeCounter(const std::string& path, CounterLock& lock, uint64_t& value, std::string& error);

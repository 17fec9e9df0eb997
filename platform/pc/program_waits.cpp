#include "platform/pc/program_waits.h"

#include <chrono>
#include <iostream>

#include "platform/pc/backend.h"
#include "platform/pc/program_end.h"

LockWait ProgramLockWait() {
  LockWait wait;
  wait.limit = LockWaitLimitFromEnvironment();
  wait.notice = [](const std::string& text) {
    if (!CurrentBackend().ScreenOnStandardError()) std::cerr << "z8prog: " << text << std::endl;
  };
  wait.stopAsked = StopAwaited;
  wait.stopGrace = wait.noticeAfter;
  return wait;
}

bool AppendJournalLine(const std::string& path, const std::function<std::string()>& makeLine,
                       bool& repaired, std::string& error) {
  return AppendJournalLine(path, makeLine, ProgramLockWait(), repaired, error);
}

bool TakeCounter(const std::string& path, CounterLock& lock, uint64_t& value, std::string& error) {
  LockWait wait = ProgramLockWait();
  wait.stopAsked = StopRequested;
  wait.stopGrace = std::chrono::milliseconds(0);
  bool stopped = false;
  if (TakeCounter(path, wait, lock, value, stopped, error)) return true;
  if (stopped) HonourStopRequest();
  return false;
}

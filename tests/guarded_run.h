// The built program on the emulated real path, started in the background in a session of its
// own, with a mark in its environment by which every process it starts (its guardian) is
// found. Its files live in a folder of their own: the program's --trace, the device's trace,
// standard output and error, the journal, and the emulated machine's state.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct GuardedRun {
  GuardedRun();
  ~GuardedRun();
  GuardedRun(const GuardedRun&) = delete;
  GuardedRun& operator=(const GuardedRun&) = delete;

  std::string File(const char* name) const { return folder + "/" + name; }
  // Starts the program with `args` (then --trace and --journal of its own) and Z8PPDEV_SIM `sim`.
  void Start(const std::vector<std::string>& args, const std::string& sim);
  size_t TraceSize() const;
  // The processes other than the program that carry its mark (its guardian), living ones only.
  std::vector<pid_t> Others() const;
  // Any living process that carries the mark.
  bool AnyLeft() const;
  // Waits until `pid` has ended (gone or a zombie); false after `limit`.
  static bool WaitGone(pid_t pid, std::chrono::seconds limit);
  // Non-blocking: true once the program has ended, its status taken (128 + signal).
  bool Ended();
  void Reap();  // blocking
  // Blocking: the program has ended, and is left uncollected (a zombie) until Reap.
  void WaitEnded() const;

  std::string folder;
  std::string mark;
  std::string crashAt;  // Z8_CRASH_AT for libz8crashat.so, preloaded in front when not empty
  std::string machineOf;  // another run's folder: its emulated machine and device trace are used
  bool sim = false;     // --sim in place of the emulated real path (Z8PPDEV_SIM unused)
  pid_t pid = -1;
  int status = -1;
};

std::vector<std::string> FileLines(const std::string& path);


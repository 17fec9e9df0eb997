// A claim of a port that another driver holds (the printer driver printing, another program
// sharing the port) does not fail on Linux: the kernel sleeps until the holder lets go. So
// that no such wait is silent, every open and claim of the ports runs under a ClaimWatch:
// when it has not come back within HeldNoticeDelay, the watch says on standard error which
// port is held and by whom (the kernel's devices/active, and the processes that have the
// device file open), how to free it, and that Ctrl-C ends the wait (the run has touched no
// adapter yet, so the signal's default action ends it safely).
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr std::chrono::milliseconds HeldNoticeDelay{1000};

// The text said of held ports, from what each one's devices/active names: `ports` are the
// kernel's port numbers looked at, `active` their devices/active words ("none" when free),
// `holders` the processes that have each one's device file open. Empty when none is held.
std::string HeldPortsText(const std::vector<int>& ports, const std::vector<std::string>& active,
                          const std::vector<std::string>& holders);

class ClaimWatch {
 public:
  // `ports`: the kernel's numbers of the ports the claim may wait for (parportN).
  explicit ClaimWatch(std::vector<int> ports);
  ~ClaimWatch();
  ClaimWatch(const ClaimWatch&) = delete;
  ClaimWatch& operator=(const ClaimWatch&) = delete;

 private:
  void Watch();

  std::vector<int> ports_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// The kernel's numbers of the ports it lists under /proc/sys/dev/parport.
std::vector<int> ListedPortNumbers();

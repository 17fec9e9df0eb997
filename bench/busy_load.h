// Other work on the machine, made by the benchmark itself so that a figure under load can be
// reproduced: threads that keep a processor busy each, from construction to destruction.
#pragma once
#include <atomic>
#include <thread>
#include <vector>

class BusyLoad {
 public:
  explicit BusyLoad(unsigned threads);
  ~BusyLoad();
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// One busy thread per processor the system reports (at least one).
unsigned ProcessorCount();

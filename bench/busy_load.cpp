/*
 * Keeps processors busy with threads that spin until the destructor sets their shared stop flag
 * and joins them.
 */
#include "bench/busy_load.h"

BusyLoad::BusyLoad(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this] {
      unsigned long spins = 0;
      while (!stop_.load(std::memory_order_relaxed)) ++spins;
      return spins;
    });
  }
}

BusyLoad::~BusyLoad() {
  stop_ = true;
  for (std::thread& thread : threads_) thread.join();
}

unsigned ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown.
  return count > 0 ? count : 1;
}

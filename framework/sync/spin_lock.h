#pragma once

#include <atomic>
#include <thread>

namespace brix {

// A lock for critical sections of a few instructions (a task cell's state word), where a
// mutex would cost more than the work it guards. Yields after a short spin.
class SpinLock {
 public:
  void lock() {
    for (int spins = 0; locked_.exchange(true, std::memory_order_acquire); ++spins) {
      while (locked_.load(std::memory_order_relaxed)) {
        if (++spins > 64) std::this_thread::yield();
      }
    }
  }
  void unlock() { locked_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> locked_{false};
};

}  // namespace brix

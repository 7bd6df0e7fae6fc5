#pragma once

#include <mutex>

#include "src/runtime/async.h"
#include "src/runtime/waker.h"

namespace kivora::rt {

// Wakes one waiting task, or keeps one permit for the next task that waits when none does.
// Several notifications without a waiter still leave one permit.
class Notify {
 public:
  void notify_one();
  // Completes at once when a permit is kept (taking it), else at the next notify_one(). The
  // Notify must outlive the wait.
  Async<void> notified();
  // How many tasks wait for a notification.
  std::size_t waiting();

 private:
  std::mutex mutex_;
  bool permit_ = false;
  WaiterQueue waiters_;
};

}  // namespace kivora::rt

/*
 * Keeps one notified flag under a mutex: a waker made from the shared inner state sets it, and the
 * waits and consume_wake clear it again. Wakes do not add up, so two that come before a park
 * release it only once.
 */
#include "framework/scheduler/parker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace brix {

struct Parker::Inner {
  std::mutex mutex;
  std::condition_variable woken;
  bool notified = false;

  void wake() {
    {
      std::lock_guard lock(mutex);
      notified = true;
    }
    woken.notify_one();
  }
};

Parker::Parker() : inner_(std::make_shared<Inner>()) {}

void Parker::park() {
  std::unique_lock lock(inner_->mutex);
  // The predicate lets an earlier wake return at once and sends a spurious wakeup back to waiting.
  inner_->woken.wait(lock, [&] { return inner_->notified; });
  inner_->notified = false;
}

bool Parker::park_timeout(Duration timeout) {
  std::unique_lock lock(inner_->mutex);
  // A century stands in for longer waits, which the clock could not add without overflow.
  auto wait = std::min<std::chrono::nanoseconds>(timeout.to_chrono(), std::chrono::hours(24 * 365 * 100));
  bool woken = inner_->woken.wait_until(lock, std::chrono::steady_clock::now() + wait,
                                        [&] { return inner_->notified; });
  inner_->notified = false;
  return woken;
}

bool Parker::consume_wake() {
  std::lock_guard lock(inner_->mutex);
  return std::exchange(inner_->notified, false);
}

Waker Parker::waker() const { return Waker::from_shared(inner_); }

}  // namespace brix

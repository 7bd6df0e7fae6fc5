#include "src/runtime/mutex.h"

namespace kivora::rt::detail {

Async<void> AsyncLock::acquire() {
  std::unique_lock lock(mutex_);
  if (!held_) {
    held_ = true;
    co_return;
  }
  // release() hands the lock straight to the first waiter, so it stays held.
  co_await waiters_.wait(std::move(lock));
}

void AsyncLock::release() {
  std::lock_guard lock(mutex_);
  if (!waiters_.wake_one()) held_ = false;
}

std::size_t AsyncLock::waiting() {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

}  // namespace kivora::rt::detail

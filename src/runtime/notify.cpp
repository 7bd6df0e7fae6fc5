#include "src/runtime/notify.h"

namespace kivora::rt {

void Notify::notify_one() {
  std::lock_guard lock(mutex_);
  if (!waiters_.wake_one()) permit_ = true;
}

Async<void> Notify::notified() {
  std::unique_lock lock(mutex_);
  if (permit_) {
    permit_ = false;
    co_return;
  }
  co_await waiters_.wait(std::move(lock));
}

std::size_t Notify::waiting() {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

}  // namespace kivora::rt

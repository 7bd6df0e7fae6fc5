#include "framework/scheduler/async_lock.h"

namespace brix {

Poll<AsyncLock::Guard> AsyncLock::Acquire::poll(const Waker& waker) {
  AsyncLock& lock = *lock_;
  // Among waiters still there, the first in line takes a free lock.
  while (!lock.waiting_.empty() && lock.waiting_.front().expired()) lock.waiting_.pop_front();
  bool first = turn_ ? !lock.waiting_.empty() && lock.waiting_.front().lock() == turn_ : lock.waiting_.empty();
  if (!lock.held_ && first) {
    if (turn_) lock.waiting_.pop_front();
    turn_.reset();
    lock.held_ = true;
    return Guard(lock_);
  }
  if (!turn_) {
    turn_ = std::make_shared<std::optional<Waker>>();
    lock.waiting_.push_back(turn_);
  }
  turn_->emplace(waker);
  return std::nullopt;
}

AsyncLock::Acquire::~Acquire() {
  if (!turn_) return;
  turn_.reset();
  if (!lock_->held_) lock_->wake_next();
}

void AsyncLock::release() {
  held_ = false;
  wake_next();
}

void AsyncLock::wake_next() {
  while (!waiting_.empty()) {
    if (std::shared_ptr<std::optional<Waker>> next = waiting_.front().lock()) {
      if (*next) next->value().wake_by_ref();
      return;
    }
    waiting_.pop_front();
  }
}

}  // namespace brix

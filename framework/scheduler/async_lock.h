#pragma once

#include <deque>
#include <memory>
#include <optional>

#include "framework/scheduler/future.h"

namespace brix {

// A lock that tasks of one thread wait for without blocking it: holders take turns in the
// order they first asked.
class AsyncLock {
 public:
  // Held until dropped.
  class Guard {
   public:
    explicit Guard(std::shared_ptr<AsyncLock> lock) : lock_(std::move(lock)) {}
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) noexcept = default;
    ~Guard() {
      if (lock_) lock_->release();
    }

   private:
    std::shared_ptr<AsyncLock> lock_;
  };

  // A future of the guard.
  class Acquire {
   public:
    using Output = Guard;
    explicit Acquire(std::shared_ptr<AsyncLock> lock) : lock_(std::move(lock)) {}
    Acquire(Acquire&&) noexcept = default;
    Acquire& operator=(Acquire&&) = delete;
    // A waiter that gives up hands its turn on.
    ~Acquire();
    Poll<Guard> poll(const Waker& waker);

   private:
    std::shared_ptr<AsyncLock> lock_;
    std::shared_ptr<std::optional<Waker>> turn_;  // our place in the queue
  };

  static Acquire acquire(const std::shared_ptr<AsyncLock>& lock) { return Acquire(lock); }
  bool held() const { return held_; }

 private:
  void release();
  void wake_next();

  bool held_ = false;
  std::deque<std::weak_ptr<std::optional<Waker>>> waiting_;
};

}  // namespace brix

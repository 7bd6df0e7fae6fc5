#pragma once

#include <cstddef>
#include <mutex>
#include <utility>

#include "src/runtime/async.h"
#include "src/runtime/waker.h"

namespace kivora::rt {

namespace detail {

// The lock under Mutex: first come, first served; held across awaits.
class AsyncLock {
 public:
  Async<void> acquire();
  void release();
  std::size_t waiting();

 private:
  std::mutex mutex_;
  bool held_ = false;
  WaiterQueue waiters_;
};

}  // namespace detail

template <class T>
class Mutex;

// Holds the mutex until it is dropped.
template <class T>
class MutexGuard {
 public:
  MutexGuard(MutexGuard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
  MutexGuard& operator=(MutexGuard&&) = delete;
  ~MutexGuard() {
    if (mutex_) mutex_->lock_.release();
  }

  T& operator*() const { return mutex_->value_; }
  T* operator->() const { return &mutex_->value_; }

 private:
  friend class Mutex<T>;
  explicit MutexGuard(Mutex<T>* mutex) : mutex_(mutex) {}

  Mutex<T>* mutex_;
};

// A value behind an asynchronous lock that a task may hold while it awaits (a request, say).
// Waiting tasks get it in arrival order; an aborted waiter leaves the queue.
template <class T>
class Mutex {
 public:
  Mutex() = default;
  explicit Mutex(T value) : value_(std::move(value)) {}

  // The Mutex must outlive the wait and the guard.
  Async<MutexGuard<T>> lock() {
    co_await lock_.acquire();
    co_return MutexGuard<T>(this);
  }

  // How many tasks wait for the lock.
  std::size_t waiting() { return lock_.waiting(); }

 private:
  friend class MutexGuard<T>;
  detail::AsyncLock lock_;
  T value_{};
};

}  // namespace kivora::rt

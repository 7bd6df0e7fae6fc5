#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "framework/scheduler/future.h"

namespace brix {

template <class T>
class Async;

namespace detail {

[[noreturn]] void async_polled_after_completion();

// An await on which the coroutine is suspended: polled again before the coroutine resumes.
class PendingAwait {
 public:
  virtual bool poll_ready(const Waker& waker) = 0;

 protected:
  ~PendingAwait() = default;
};

// What a coroutine's awaits need from the poll that resumed it.
struct AsyncContext {
  const Waker* waker = nullptr;
  PendingAwait* pending = nullptr;
};

// `co_await future` inside an Async: polls the future with the waker of the poll that is
// running the coroutine, and suspends the coroutine while it is pending.
template <class F>
class FutureAwaiter final : public PendingAwait {
 public:
  using Inner = std::remove_reference_t<F>;
  using Output = typename Inner::Output;

  FutureAwaiter(F future, AsyncContext& context) : future_(std::forward<F>(future)), context_(context) {}

  bool await_ready() { return poll_ready(*context_.waker); }
  void await_suspend(std::coroutine_handle<>) { context_.pending = this; }
  Output await_resume() { return std::move(*output_); }

  bool poll_ready(const Waker& waker) override {
    output_ = future_.poll(waker);
    return output_.has_value();
  }

 private:
  F future_;  // the future itself for a temporary, a reference for a named one
  AsyncContext& context_;
  std::optional<Output> output_;
};

template <class T>
class AsyncPromiseBase : public AsyncContext {
 public:
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void unhandled_exception() { exception = std::current_exception(); }

  template <class A>
    requires Future<std::remove_cvref_t<A>>
  FutureAwaiter<A> await_transform(A&& future) {
    return FutureAwaiter<A>(std::forward<A>(future), *this);
  }

  std::optional<OutputOf<T>> output;
  std::exception_ptr exception;
};

template <class T>
class AsyncPromise final : public AsyncPromiseBase<T> {
 public:
  Async<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    this->output.emplace(std::forward<U>(value));
  }
};

template <>
class AsyncPromise<void> final : public AsyncPromiseBase<void> {
 public:
  Async<void> get_return_object();
  void return_void() { output.emplace(); }
};

}  // namespace detail

// A C++ coroutine as a future: `Async<int> f() { int x = co_await task; co_return x + 1; }`.
// It starts at its first poll, runs on the thread that polls it, and dropping it destroys the
// coroutine with everything it holds (pending tasks included, which cancels them). An
// exception leaves through the poll that finishes the coroutine.
template <class T = void>
class [[nodiscard]] Async {
 public:
  using promise_type = detail::AsyncPromise<T>;
  using Output = OutputOf<T>;

  Async(Async&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Async& operator=(Async&& other) noexcept {
    Async old(std::move(*this));
    handle_ = std::exchange(other.handle_, nullptr);
    return *this;
  }
  ~Async() {
    if (handle_) handle_.destroy();
  }

  Poll<Output> poll(const Waker& waker) {
    if (!handle_ || handle_.done()) detail::async_polled_after_completion();
    promise_type& promise = handle_.promise();
    if (promise.pending != nullptr) {
      if (!promise.pending->poll_ready(waker)) return std::nullopt;
      promise.pending = nullptr;
    }
    promise.waker = &waker;
    handle_.resume();
    promise.waker = nullptr;
    if (!handle_.done()) return std::nullopt;
    if (promise.exception) std::rethrow_exception(std::exchange(promise.exception, nullptr));
    return std::move(promise.output);
  }

 private:
  friend promise_type;
  explicit Async(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <class T>
Async<T> AsyncPromise<T>::get_return_object() {
  return Async<T>(std::coroutine_handle<AsyncPromise<T>>::from_promise(*this));
}

inline Async<void> AsyncPromise<void>::get_return_object() {
  return Async<void>(std::coroutine_handle<AsyncPromise<void>>::from_promise(*this));
}

}  // namespace detail

}  // namespace brix

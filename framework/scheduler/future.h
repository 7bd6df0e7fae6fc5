#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "framework/scheduler/waker.h"

namespace brix {

// The output of work that yields no value.
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};

template <class T>
using OutputOf = std::conditional_t<std::is_void_v<T>, Unit, T>;

// A poll's answer: the output when ready, nothing while pending.
template <class T>
using Poll = std::optional<T>;

// Anything that can be polled to completion: `poll` either answers the output or arranges
// for the waker to be called when polling again may make progress.
template <class F>
concept Future = requires(F& future, const Waker& waker) {
  typename F::Output;
  { future.poll(waker) } -> std::same_as<Poll<typename F::Output>>;
};

template <class T>
class DynFuture {
 public:
  using Output = T;
  virtual ~DynFuture() = default;
  virtual Poll<T> poll(const Waker& waker) = 0;
};

// An owned future of any type with output T.
template <class T>
class BoxFuture {
 public:
  using Output = T;

  template <Future F>
    requires(std::is_same_v<typename F::Output, T> && !std::is_same_v<F, BoxFuture>)
  BoxFuture(F future) : future_(std::make_unique<Holder<F>>(std::move(future))) {}

  Poll<T> poll(const Waker& waker) { return future_->poll(waker); }

 private:
  template <class F>
  struct Holder final : DynFuture<T> {
    explicit Holder(F f) : future(std::move(f)) {}
    Poll<T> poll(const Waker& waker) override { return future.poll(waker); }
    F future;
  };
  std::unique_ptr<DynFuture<T>> future_;
};

// A future over a function `Poll<T>(const Waker&)`.
template <class T, class F>
class PollFn {
 public:
  using Output = T;
  explicit PollFn(F f) : f_(std::move(f)) {}
  Poll<T> poll(const Waker& waker) { return f_(waker); }

 private:
  F f_;
};

template <class F>
auto poll_fn(F f) {
  using Answer = std::invoke_result_t<F&, const Waker&>;
  return PollFn<typename Answer::value_type, F>(std::move(f));
}

}  // namespace brix

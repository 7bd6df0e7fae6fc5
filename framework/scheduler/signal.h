#pragma once

#include <memory>
#include <utility>

#include "framework/scheduler/future.h"

namespace brix {

namespace detail {
struct SignalState;
}

// The sending side of a one-shot completion signal: signalling it, or dropping it unsignalled,
// completes the receiver.
class SignalSender {
 public:
  explicit SignalSender(std::shared_ptr<detail::SignalState> state) : state_(std::move(state)) {}
  SignalSender(SignalSender&&) noexcept = default;
  SignalSender& operator=(SignalSender&&) = delete;
  ~SignalSender() { signal(); }

  void signal();

 private:
  std::shared_ptr<detail::SignalState> state_;
};

// The receiving side: a future with no value.
class SignalReceiver {
 public:
  using Output = Unit;
  explicit SignalReceiver(std::shared_ptr<detail::SignalState> state) : state_(std::move(state)) {}

  Poll<Unit> poll(const Waker& waker);

 private:
  std::shared_ptr<detail::SignalState> state_;
};

std::pair<SignalSender, SignalReceiver> completion_signal();

}  // namespace brix

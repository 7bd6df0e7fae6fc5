#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/scheduler/future.h"

namespace brix {

namespace detail {
template <class T>
struct OneshotState {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  std::optional<Waker> receiver_waker;
  std::optional<Waker> sender_waker;
};
}  // namespace detail

// The sending end of a channel for one value between threads and tasks. It can tell that
// the receiver gave up, so work nobody waits for can stop.
template <class T>
class OneshotSender {
 public:
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&&) = delete;
  ~OneshotSender() { close(); }

  // Answers the value back when the receiver is gone; a sender sends once.
  std::optional<T> send(T value) {
    std::optional<Waker> waker;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_gone) return std::optional<T>(std::move(value));
      state_->value.emplace(std::move(value));
      waker = std::exchange(state_->receiver_waker, std::nullopt);
    }
    if (waker) std::move(*waker).wake();
    close();
    return std::nullopt;
  }

  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->receiver_gone;
  }

  // Ready once the receiver is gone.
  Poll<Unit> poll_closed(const Waker& waker) {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return Unit{};
    state_->sender_waker.emplace(waker);
    return std::nullopt;
  }

 private:
  void close() {
    if (!state_) return;
    std::optional<Waker> waker;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->sender_gone) return;
      state_->sender_gone = true;
      waker = std::exchange(state_->receiver_waker, std::nullopt);
    }
    if (waker) std::move(*waker).wake();
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

// The receiving end: a future of the value, or of nothing when the sender went away without
// sending. Dropping it tells the sender.
template <class T>
class OneshotReceiver {
 public:
  using Output = std::optional<T>;
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;
  ~OneshotReceiver() {
    if (!state_) return;
    std::optional<Waker> waker;
    std::optional<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
      dropped = std::move(state_->value);
      waker = std::exchange(state_->sender_waker, std::nullopt);
    }
    if (waker) std::move(*waker).wake();
  }

  Poll<std::optional<T>> poll(const Waker& waker) {
    std::lock_guard lock(state_->mutex);
    if (state_->value) return std::optional<T>(std::exchange(state_->value, std::nullopt));
    if (state_->sender_gone) return std::optional<T>();
    state_->receiver_waker.emplace(waker);
    return std::nullopt;
  }

 private:
  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace brix

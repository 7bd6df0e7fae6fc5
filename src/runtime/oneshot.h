#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "src/runtime/async.h"
#include "src/runtime/waker.h"

namespace kivora::rt {

namespace detail {

template <class T>
struct OneShotState {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_open = true;
  bool receiver_open = true;
  WaiterQueue receiver;
};

template <class T>
Async<std::optional<T>> receive_once(std::shared_ptr<OneShotState<T>> state) {
  for (;;) {
    std::unique_lock lock(state->mutex);
    if (state->value) {
      std::optional<T> value = std::move(state->value);
      state->value.reset();
      co_return value;
    }
    if (!state->sender_open) co_return std::nullopt;
    co_await state->receiver.wait(std::move(lock));
  }
}

}  // namespace detail

// The sending end of a channel that carries one value.
template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state)
      : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneShotSender() { close(); }

  // Delivers the value; when the receiver is gone the value comes back to the caller.
  std::optional<T> send(T value) && {
    std::optional<T> undelivered;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receiver_open) {
        state_->value.emplace(std::move(value));
      } else {
        undelivered.emplace(std::move(value));
      }
    }
    close();
    return undelivered;
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_open = false;
      state_->receiver.wake_all();
    }
    state_.reset();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

// The receiving end. Dropping it with a value inside drops the value.
template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state)
      : state_(std::move(state)) {}
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~OneShotReceiver() { close(); }

  // The value; none when the sender went without sending.
  Async<std::optional<T>> recv() { return detail::receive_once(state_); }

 private:
  void close() {
    if (!state_) return;
    std::optional<T> dropped;  // goes after the lock: dropping it may take other locks
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      if (state_->value) dropped.emplace(std::move(*state_->value));
      state_->value.reset();
    }
    state_.reset();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace kivora::rt

#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "src/runtime/async.h"
#include "src/runtime/waker.h"

namespace kivora::rt {

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_open = true;
  WaiterQueue receiver;
};

template <class T>
Async<std::optional<T>> receive(std::shared_ptr<ChannelState<T>> state) {
  for (;;) {
    std::unique_lock lock(state->mutex);
    if (!state->queue.empty()) {
      T value = std::move(state->queue.front());
      state->queue.pop_front();
      co_return value;
    }
    if (state->senders == 0) co_return std::nullopt;
    co_await state->receiver.wait(std::move(lock));
  }
}

template <class T>
Async<void> await_ready(std::shared_ptr<ChannelState<T>> state) {
  for (;;) {
    std::unique_lock lock(state->mutex);
    if (!state->queue.empty() || state->senders == 0) co_return;
    co_await state->receiver.wait(std::move(lock));
  }
}

}  // namespace detail

// The sending end of an unbounded channel; copies are further senders.
template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(const Sender& other) : state_(other.state_) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->receiver.wake_all();
  }

  // Queues the value without ever blocking; false (the value dropped) once the receiver is
  // gone.
  bool send(T value) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_open) return false;
    state_->queue.push_back(std::move(value));
    state_->receiver.wake_one();
    return true;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// The one receiving end. Dropping it closes the channel and drops what is queued.
template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  // The next value in sending order; none once every sender is gone and the queue is empty.
  Async<std::optional<T>> recv() { return detail::receive(state_); }

  // Completes when a value is queued or every sender is gone, and takes nothing: a wait for
  // select() that loses no value when another wait wins.
  Async<void> ready() { return detail::await_ready(state_); }

  std::optional<T> try_recv() {
    std::lock_guard lock(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

 private:
  void close() {
    if (!state_) return;
    std::deque<T> dropped;  // goes after the lock: dropping values may take other locks
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace kivora::rt

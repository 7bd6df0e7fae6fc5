#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/scheduler/future.h"

namespace brix {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable available;
  std::deque<T> queue;
  size_t senders = 1;
  bool receiver_alive = true;
  // The task waiting on the receiver's next value, if one is.
  std::optional<Waker> receiver_waker;
};
}  // namespace detail

// The sending end of an unbounded multi-producer channel; copies are further senders.
template <class T>
class ChannelSender {
 public:
  explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  ChannelSender(const ChannelSender& other) : state_(other.state_) {
    std::lock_guard guard(state_->mutex);
    ++state_->senders;
  }
  ChannelSender(ChannelSender&&) noexcept = default;
  ChannelSender& operator=(const ChannelSender&) = delete;
  ChannelSender& operator=(ChannelSender&&) = delete;
  ~ChannelSender() {
    if (!state_) return;
    bool last;
    std::optional<Waker> waker;
    {
      std::lock_guard guard(state_->mutex);
      last = --state_->senders == 0;
      if (last) waker = std::exchange(state_->receiver_waker, std::nullopt);
    }
    if (last) state_->available.notify_all();
    if (waker) std::move(*waker).wake();
  }

  // Answers the value back when the receiver is gone.
  std::optional<T> send(T value) const {
    std::optional<Waker> waker;
    {
      std::lock_guard guard(state_->mutex);
      if (!state_->receiver_alive) return std::optional<T>(std::move(value));
      state_->queue.push_back(std::move(value));
      waker = std::exchange(state_->receiver_waker, std::nullopt);
    }
    state_->available.notify_one();
    if (waker) std::move(*waker).wake();
    return std::nullopt;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// The one receiving end.
template <class T>
class ChannelReceiver {
 public:
  explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&&) = delete;
  ~ChannelReceiver() {
    if (!state_) return;
    std::deque<T> left;
    {
      std::lock_guard guard(state_->mutex);
      state_->receiver_alive = false;
      left.swap(state_->queue);
    }
  }

  // The next value, blocking while the channel is empty; nothing once every sender is gone
  // and the queue is drained.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->available.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

  // The next value as a future, for a task: pending while the channel is empty, nothing once
  // every sender is gone and the queue is drained. The receiver must outlive it.
  struct Next {
    using Output = std::optional<T>;
    ChannelReceiver* receiver;
    Poll<Output> poll(const Waker& waker) { return receiver->poll_next(waker); }
  };
  Next next() { return Next{this}; }

 private:
  Poll<std::optional<T>> poll_next(const Waker& waker) {
    std::lock_guard lock(state_->mutex);
    if (!state_->queue.empty()) {
      T value = std::move(state_->queue.front());
      state_->queue.pop_front();
      return Poll<std::optional<T>>(std::in_place, std::move(value));
    }
    if (state_->senders == 0) return Poll<std::optional<T>>(std::in_place, std::nullopt);
    state_->receiver_waker = waker;
    return std::nullopt;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace brix

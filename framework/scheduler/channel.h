#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brix {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable available;
  std::deque<T> queue;
  size_t senders = 1;
  bool receiver_alive = true;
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
    {
      std::lock_guard guard(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->available.notify_all();
  }

  // Answers the value back when the receiver is gone.
  std::optional<T> send(T value) const {
    {
      std::lock_guard guard(state_->mutex);
      if (!state_->receiver_alive) return std::optional<T>(std::move(value));
      state_->queue.push_back(std::move(value));
    }
    state_->available.notify_one();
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

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace brix

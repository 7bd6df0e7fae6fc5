#pragma once

// Download progress from the framework's download to the thread that publishes it: a channel
// of percentages that ends when the sender is dropped.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kivora::update {

namespace detail {
struct ProgressState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<uint32_t> values;
  bool open = true;
};
}  // namespace detail

class ProgressSender {
 public:
  explicit ProgressSender(std::shared_ptr<detail::ProgressState> state) : state_(std::move(state)) {}
  ProgressSender(ProgressSender&&) noexcept = default;
  ProgressSender& operator=(ProgressSender&&) = delete;
  ~ProgressSender();

  void send(uint32_t percent) const;

 private:
  std::shared_ptr<detail::ProgressState> state_;
};

class ProgressReceiver {
 public:
  explicit ProgressReceiver(std::shared_ptr<detail::ProgressState> state) : state_(std::move(state)) {}

  // Blocks for the next value; none once the sender is gone and every value was taken.
  std::optional<uint32_t> recv() const;

 private:
  std::shared_ptr<detail::ProgressState> state_;
};

std::pair<ProgressSender, ProgressReceiver> progress_channel();

}  // namespace kivora::update

#include "src/service/update/progress_channel.h"

namespace kivora::update {

ProgressSender::~ProgressSender() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->open = false;
  state_->changed.notify_all();
}

void ProgressSender::send(uint32_t percent) const {
  std::lock_guard lock(state_->mutex);
  state_->values.push_back(percent);
  state_->changed.notify_all();
}

std::optional<uint32_t> ProgressReceiver::recv() const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return !state_->values.empty() || !state_->open; });
  if (state_->values.empty()) return std::nullopt;
  const uint32_t value = state_->values.front();
  state_->values.pop_front();
  return value;
}

std::pair<ProgressSender, ProgressReceiver> progress_channel() {
  auto state = std::make_shared<detail::ProgressState>();
  return {ProgressSender(state), ProgressReceiver(state)};
}

}  // namespace kivora::update

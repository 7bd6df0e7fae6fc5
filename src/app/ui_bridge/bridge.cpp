#include "src/app/ui_bridge/bridge.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace kivora::ui_bridge {

namespace detail {

struct Queue {
  std::mutex mutex;
  std::deque<BridgeMessage> messages;
  std::size_t senders = 1;
  bool receiver_open = true;
  std::shared_ptr<const std::function<void()>> wake;
};

}  // namespace detail

namespace {

using WakeHandle = std::shared_ptr<const std::function<void()>>;

void call(const WakeHandle& wake) {
  if (wake && *wake) (*wake)();
}

// The sender that post() uses. Written once and never freed: work that the run time abandoned
// at shut-down may still post while the process's statics are being destroyed.
std::atomic<const BridgeSender*> process_sender{nullptr};

}  // namespace

BridgeSender::BridgeSender(std::shared_ptr<detail::Queue> queue) : queue_(std::move(queue)) {}

BridgeSender::BridgeSender(const BridgeSender& other) : queue_(other.queue_) {
  std::lock_guard lock(queue_->mutex);
  ++queue_->senders;
}

BridgeSender::~BridgeSender() {
  if (!queue_) return;
  WakeHandle wake;
  {
    std::lock_guard lock(queue_->mutex);
    if (--queue_->senders == 0) wake = queue_->wake;
  }
  call(wake);
}

bool BridgeSender::send(BridgeMessage message) const {
  WakeHandle wake;
  bool queued = false;
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->receiver_open) {
      queue_->messages.push_back(std::move(message));
      wake = queue_->wake;
      queued = true;
    }
  }
  // An undelivered message still holds its payload, which goes here, outside the lock.
  if (queued) call(wake);
  return queued;
}

BridgeReceiver::BridgeReceiver(std::shared_ptr<detail::Queue> queue) : queue_(std::move(queue)) {}

BridgeReceiver::~BridgeReceiver() {
  std::deque<BridgeMessage> dropped;  // destroyed after the lock: payloads may take other locks
  std::lock_guard lock(queue_->mutex);
  queue_->receiver_open = false;
  queue_->wake.reset();
  dropped.swap(queue_->messages);
}

void BridgeReceiver::set_wake(std::function<void()> wake) {
  std::lock_guard lock(queue_->mutex);
  queue_->wake = std::make_shared<const std::function<void()>>(std::move(wake));
}

std::optional<BridgeMessage> BridgeReceiver::try_recv() {
  std::lock_guard lock(queue_->mutex);
  if (queue_->messages.empty()) return std::nullopt;
  BridgeMessage message = std::move(queue_->messages.front());
  queue_->messages.pop_front();
  return message;
}

bool BridgeReceiver::ended() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->senders == 0 && queue_->messages.empty();
}

std::pair<BridgeSender, std::unique_ptr<BridgeReceiver>> bridge_channel() {
  auto queue = std::make_shared<detail::Queue>();
  return {BridgeSender(queue), std::make_unique<BridgeReceiver>(queue)};
}

std::unique_ptr<BridgeReceiver> init() {
  auto [sender, receiver] = bridge_channel();
  auto kept = std::make_unique<BridgeSender>(std::move(sender));
  const BridgeSender* expected = nullptr;
  if (process_sender.compare_exchange_strong(expected, kept.get(), std::memory_order_acq_rel)) {
    kept.release();  // lives as long as the process, see process_sender
  }
  return std::move(receiver);
}

bool post(BridgeMessage message) {
  const BridgeSender* sender = process_sender.load(std::memory_order_acquire);
  if (sender == nullptr) return false;
  return sender->send(std::move(message));
}

}  // namespace kivora::ui_bridge

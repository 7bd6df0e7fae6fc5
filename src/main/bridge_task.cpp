#include "src/main/bridge_task.h"

#include <mutex>
#include <optional>
#include <utility>

namespace kivora {
namespace {

// The waker of the receiving task, as the posting threads find it.
class WakeSlot {
 public:
  void set(const brix::Waker& waker) {
    std::lock_guard lock(mutex_);
    if (!waker_ || !waker_->will_wake(waker)) waker_.emplace(waker);
  }
  void wake() {
    std::optional<brix::Waker> waker;
    {
      std::lock_guard lock(mutex_);
      waker = waker_;
    }
    if (waker) waker->wake_by_ref();
  }

 private:
  std::mutex mutex_;
  std::optional<brix::Waker> waker_;
};

class BridgeReceiverTask {
 public:
  using Output = brix::Unit;

  BridgeReceiverTask(brix::AsyncApp app, std::unique_ptr<ui_bridge::BridgeReceiver> receiver, UpdateHandles updates)
      : app_(std::move(app)), receiver_(std::move(receiver)), updates_(std::move(updates)) {
    receiver_->set_wake([slot = slot_] { slot->wake(); });
  }

  brix::Poll<brix::Unit> poll(const brix::Waker& waker) {
    // The waker is in place before the queue is read, so a message queued after the last
    // read always wakes the task again.
    slot_->set(waker);
    while (std::optional<ui_bridge::BridgeMessage> message = receiver_->try_recv()) {
      app_.update([&](brix::App& app) {
        DesktopUi ui(app, updates_);
        (*message)(ui);
      });
    }
    if (receiver_->ended()) return brix::Unit{};
    return std::nullopt;
  }

 private:
  brix::AsyncApp app_;
  std::unique_ptr<ui_bridge::BridgeReceiver> receiver_;
  UpdateHandles updates_;
  std::shared_ptr<WakeSlot> slot_ = std::make_shared<WakeSlot>();
};

}  // namespace

brix::Task<void> spawn_bridge_receiver(const brix::AsyncApp& app, std::unique_ptr<ui_bridge::BridgeReceiver> receiver,
                                       UpdateHandles updates) {
  return app.foreground_executor().spawn(BridgeReceiverTask(app, std::move(receiver), std::move(updates)));
}

}  // namespace kivora

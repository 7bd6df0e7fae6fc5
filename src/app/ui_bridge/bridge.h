#pragma once

// The one road from background work to the user interface. The framework's App, its entities
// and windows live on the UI thread and are touched nowhere else, so the coordinator, the run
// time's tasks, the blocking pool and the activation thread post closures instead: any thread
// may post, without waiting and without a bound, and the UI thread runs them one after another
// in the order their posts completed.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/unique_function.h"

namespace kivora::ui_bridge {

// What a message runs with on the UI thread. The bridge only carries messages; the interface
// is declared with the records the app posts (ui_thread.h) and implemented by the
// launch, which holds the App.
class UiThread;

// One closure for the UI thread. It owns its payload, runs at most once and is destroyed right
// after it ran; one that cannot be delivered is destroyed unrun on the posting thread.
using BridgeMessage = base::UniqueFunction<void(UiThread&)>;

namespace detail {
struct Queue;
}

// A sending end of a bridge channel; copies are further senders.
class BridgeSender {
 public:
  explicit BridgeSender(std::shared_ptr<detail::Queue> queue);
  BridgeSender(const BridgeSender& other);
  BridgeSender(BridgeSender&&) noexcept = default;
  BridgeSender& operator=(const BridgeSender&) = delete;
  BridgeSender& operator=(BridgeSender&&) = delete;
  ~BridgeSender();

  // Queues the message and wakes the receiver; false, with the message destroyed here, once
  // the receiver is gone.
  bool send(BridgeMessage message) const;

 private:
  std::shared_ptr<detail::Queue> queue_;
};

// The UI thread's end: the launch drives it from a foreground task that, once woken, takes
// every queued message in turn and runs each inside an App update, without yielding while
// more are queued. Dropping it closes the channel: later sends fail.
class BridgeReceiver {
 public:
  explicit BridgeReceiver(std::shared_ptr<detail::Queue> queue);
  BridgeReceiver(const BridgeReceiver&) = delete;
  BridgeReceiver& operator=(const BridgeReceiver&) = delete;
  ~BridgeReceiver();

  // Called on the posting thread after each message is queued and once when the last sender
  // goes. Wake-ups before it is set are not repeated: look at the queue after setting it.
  void set_wake(std::function<void()> wake);

  // The next message in posting order; none while the queue is empty.
  std::optional<BridgeMessage> try_recv();

  // Every sender is gone and nothing is queued: the receiving task ends.
  bool ended() const;

 private:
  std::shared_ptr<detail::Queue> queue_;
};

// A new channel with one sender.
std::pair<BridgeSender, std::unique_ptr<BridgeReceiver>> bridge_channel();

// Starts the process's bridge, once, on the UI thread during launch: makes a channel and keeps
// its sender for the life of the process, for post(). Only the first call does so; a later
// call gets a receiver whose channel has no sender and has ended at once.
std::unique_ptr<BridgeReceiver> init();

// Sends through the process's bridge from any thread, the UI thread included (the message then
// runs after the current update). False, with the message destroyed here, before init() or
// once the receiver is gone; callers ignore it.
bool post(BridgeMessage message);

}  // namespace kivora::ui_bridge

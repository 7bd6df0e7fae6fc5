#pragma once

#include <atomic>
#include <functional>

#include "base/unique_function.h"
#include "framework/scheduler/queue.h"

namespace brix {

// The dispatcher's side of the main-thread queue and the wake protocol around it: every
// queued runnable is either found by a drain that is running or announced by one posted
// wake message, and at most one wake message is outstanding at a time.
class MainThreadDispatch {
 public:
  // `post_wake` posts the wake message to the main thread's message loop and answers
  // whether the post succeeded; it may be called from any thread.
  MainThreadDispatch(MainThreadSender sender, base::UniqueFunction<bool()> post_wake);

  // Queues the runnable and posts a wake unless one is outstanding. A runnable the queue
  // hands back (no receiver left) is dropped: its task is cancelled.
  void dispatch(Runnable runnable, Priority priority);

  enum class DrainEnd { Idle, Budget };

  // The main thread's handling of a wake message: runs queued runnables one at a time, each
  // lane's in order and the lane chosen by weighted chance through a copy of `receiver`
  // made for this drain, until the queue is empty (Idle) or `budget_reached` answers true
  // (Budget: the caller handles its pending messages, then calls repost).
  DrainEnd drain(const MainThreadReceiver& receiver, const std::function<bool()>& budget_reached);

  // Posts the wake again after a drain ran out of budget; a failed post clears the
  // outstanding flag so that the next dispatch tries again.
  void repost();

 private:
  // Takes one runnable, or nothing when the queue is empty.
  static std::optional<Runnable> take_one(MainThreadReceiver& receiver);

  MainThreadSender sender_;
  base::UniqueFunction<bool()> post_wake_;
  std::atomic<bool> pending_post_{false};
};

}  // namespace brix

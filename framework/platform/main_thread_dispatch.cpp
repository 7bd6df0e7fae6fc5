#include "framework/platform/main_thread_dispatch.h"

namespace brix {

MainThreadDispatch::MainThreadDispatch(MainThreadSender sender, base::UniqueFunction<bool()> post_wake)
    : sender_(std::move(sender)), post_wake_(std::move(post_wake)) {}

void MainThreadDispatch::dispatch(Runnable runnable, Priority priority) {
  if (std::optional<Runnable> refused = sender_.send(priority, std::move(runnable))) return;
  // A wake that could not be posted is not outstanding: leave the next dispatch free to
  // post it, or the queue would never be drained again.
  if (!pending_post_.exchange(true) && !post_wake_()) pending_post_.store(false);
}

std::optional<Runnable> MainThreadDispatch::take_one(MainThreadReceiver& receiver) {
  LockedLanes lanes = receiver.lock_lanes();
  if (lanes.status() != LaneStatus::Locked) return std::nullopt;
  return std::move(lanes).take_weighted();
}

MainThreadDispatch::DrainEnd MainThreadDispatch::drain(const MainThreadReceiver& receiver,
                                                       const std::function<bool()>& budget_reached) {
  // One receiver for the whole drain: its generator advances from task to task, so the lower
  // lanes get their weighted share instead of waiting until every higher lane is empty.
  MainThreadReceiver drain_receiver = receiver.clone();
  for (;;) {
    if (budget_reached()) return DrainEnd::Budget;
    std::optional<Runnable> next = take_one(drain_receiver);
    if (!next) {
      // Clear the flag before the last look, so that a send racing with it either is found
      // here or posts a new wake.
      pending_post_.store(false);
      next = take_one(drain_receiver);
      if (!next) return DrainEnd::Idle;
      pending_post_.store(true);
    }
    std::move(*next).run();
  }
}

void MainThreadDispatch::repost() {
  if (!post_wake_()) pending_post_.store(false);
}

}  // namespace brix

#pragma once

#include <memory>
#include <optional>

#include "base/source_location.h"
#include "base/unique_function.h"
#include "framework/scheduler/future.h"
#include "framework/scheduler/priority.h"
#include "framework/scheduler/signal.h"
#include "framework/scheduler/task.h"
#include "framework/scheduler/task_cell.h"
#include "framework/scheduler/time.h"
#include "framework/support/any_box.h"

namespace brix {

class Clock;
class ForegroundExecutor;

// The work of a dedicated thread: given an executor bound to the new thread, it returns the
// future that thread runs.
using DedicatedWork = base::UniqueFunction<BoxFuture<AnyBox>(ForegroundExecutor)>;

// Maps the framework's kinds of work onto the platform's dispatcher; queues nothing itself.
class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Polls the borrowed future on the calling thread, parking between polls, until it is
  // done (true) or the timeout passed (false; the future stays pending with the caller).
  virtual bool block_with_timeout(std::optional<SessionId> session, DynFuture<Unit>& future,
                                  std::optional<Duration> timeout) = 0;
  virtual void schedule_foreground(SessionId session, Runnable runnable) = 0;
  virtual void schedule_background_with_priority(Runnable runnable, Priority priority) = 0;
  virtual void spawn_realtime(base::UniqueFunction<void()> work) = 0;
  virtual void schedule_background(Runnable runnable) = 0;
  // A future that completes once the duration has passed (or the platform gave up the timer).
  virtual SignalReceiver timer(Duration duration, base::SourceLocation location) = 0;
  virtual std::shared_ptr<Clock> clock() = 0;
  // Starts a thread with a run loop of its own for the work's future; the returned task
  // is delivered from that thread.
  virtual Task<AnyBox> spawn_dedicated(DedicatedWork work) = 0;
};

}  // namespace brix

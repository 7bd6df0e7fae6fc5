#pragma once

#include <optional>

#include "base/unique_function.h"
#include "framework/scheduler/parker.h"
#include "framework/scheduler/priority.h"
#include "framework/scheduler/task_cell.h"
#include "framework/scheduler/time.h"

namespace brix {

// Raised timer resolution for as long as it lives.
class TimerResolutionGuard {
 public:
  TimerResolutionGuard() = default;
  explicit TimerResolutionGuard(base::UniqueFunction<void()> release) : release_(std::move(release)) {}
  TimerResolutionGuard(TimerResolutionGuard&&) noexcept = default;
  TimerResolutionGuard& operator=(TimerResolutionGuard&&) = delete;
  ~TimerResolutionGuard() {
    if (release_) release_();
  }

 private:
  base::UniqueFunction<void()> release_;
};

// The platform's task dispatcher: the one way the framework's schedulers hand work to the
// operating system. Shared by the platform, the schedulers and the clocks; used from any
// thread.
class PlatformDispatcher {
 public:
  virtual ~PlatformDispatcher() = default;

  // True on the main thread (the thread that created the platform).
  virtual bool is_main_thread() const = 0;

  // Runs the runnable on the thread pool. RealtimeAudio is a broken contract.
  virtual void dispatch(Runnable runnable, Priority priority) = 0;

  // Queues the runnable for the main thread and wakes it.
  virtual void dispatch_on_main_thread(Runnable runnable, Priority priority) = 0;

  // Runs the runnable on the thread pool once the delay has passed.
  virtual void dispatch_after(Duration delay, Runnable runnable) = 0;

  // Runs the work on a thread of its own with raised priority.
  virtual void spawn_realtime(base::UniqueFunction<void()> work) = 0;

  // The current monotonic instant.
  virtual Instant now() const = 0;

  virtual TimerResolutionGuard increase_timer_resolution() { return {}; }

  // Blocks the calling thread until the parker is woken (true) or the timeout passes
  // (false). A dispatcher may do work of its own while it waits: a test dispatcher runs
  // its background queue and moves its fake clock instead of sleeping.
  virtual bool park(Parker& parker, std::optional<Duration> timeout);
};

}  // namespace brix

/*
 * Turns scheduling calls into dispatches on one shared dispatcher, from which the clock also reads
 * its monotonic time. Timers go through its delayed queue, while a dedicated thread drains a
 * channel of its own.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "framework/scheduler/platform_dispatcher.h"
#include "framework/scheduler/scheduler.h"

namespace brix {

class Clock {
 public:
  explicit Clock(std::shared_ptr<PlatformDispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

  // Wall-clock time in UTC.
  std::chrono::system_clock::time_point utc_now() const { return std::chrono::system_clock::now(); }
  // The dispatcher's monotonic instant.
  Instant now() const { return dispatcher_->now(); }

 private:
  std::shared_ptr<PlatformDispatcher> dispatcher_;
};

// The scheduler over the platform's dispatcher. Always held by a shared handle.
class PlatformScheduler final : public Scheduler, public std::enable_shared_from_this<PlatformScheduler> {
 public:
  explicit PlatformScheduler(std::shared_ptr<PlatformDispatcher> dispatcher);

  // The next session id, wrapping after 65535.
  SessionId next_session_id();

  // Polls once before it parks, so a ready future gives true even with a zero timeout. False means
  // the deadline passed with the future still pending at its last poll.
  bool block_with_timeout(std::optional<SessionId> session, DynFuture<Unit>& future,
                          std::optional<Duration> timeout) override;
  void schedule_foreground(SessionId session, Runnable runnable) override;
  void schedule_background_with_priority(Runnable runnable, Priority priority) override;
  void spawn_realtime(base::UniqueFunction<void()> work) override;
  void schedule_background(Runnable runnable) override;
  SignalReceiver timer(Duration duration, base::SourceLocation location) override;
  std::shared_ptr<Clock> clock() override { return clock_; }
  // Hands the new thread a shared handle to this scheduler, which keeps it alive until that
  // thread's loop ends.
  Task<AnyBox> spawn_dedicated(DedicatedWork work) override;

 private:
  std::shared_ptr<PlatformDispatcher> dispatcher_;
  std::shared_ptr<Clock> clock_;
  std::atomic<uint16_t> next_session_{0};
};

}  // namespace brix

#include "framework/scheduler/executor.h"

#include "framework/scheduler/platform_scheduler.h"

namespace brix {

namespace {

// The main thread's schedule function: holds the scheduler weakly, so that a task woken
// after the scheduler is gone is dropped instead of queued.
class MainThreadSchedule final : public ForegroundSchedule {
 public:
  MainThreadSchedule(std::weak_ptr<Scheduler> scheduler, SessionId session)
      : scheduler_(std::move(scheduler)), session_(session) {}

  void schedule(Runnable runnable) override {
    if (std::shared_ptr<Scheduler> alive = scheduler_.lock()) {
      alive->schedule_foreground(session_, std::move(runnable));
    }
  }

 private:
  std::weak_ptr<Scheduler> scheduler_;
  SessionId session_;
};

}  // namespace

ForegroundExecutor::ForegroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher) {
  auto scheduler = std::make_shared<PlatformScheduler>(std::move(dispatcher));
  session_id_ = scheduler->next_session_id();
  schedule_ = std::make_shared<MainThreadSchedule>(scheduler, session_id_);
  scheduler_ = std::move(scheduler);
}

Instant ForegroundExecutor::now() const { return scheduler_->clock()->now(); }

BackgroundExecutor::BackgroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher)
    : scheduler_(std::make_shared<PlatformScheduler>(dispatcher)), dispatcher_(std::move(dispatcher)) {}

Task<void> BackgroundExecutor::timer(Duration duration, base::SourceLocation location) {
  if (duration.is_zero()) return Task<void>::ready();
  return spawn(scheduler_->timer(duration, location), location);
}

Instant BackgroundExecutor::now() const { return scheduler_->clock()->now(); }

}  // namespace brix

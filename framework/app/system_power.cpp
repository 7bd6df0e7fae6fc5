#include "framework/app/system_power.h"

#include "framework/app/app.h"
#include "framework/scheduler/future.h"

namespace brix {

void SystemPower::observe(const std::weak_ptr<AppCell>& app, Replay replay) {
  std::shared_ptr<AppCell> cell = app.lock();
  if (!cell) return;
  if (cell->is_borrowed()) {
    queue_.push_back(std::move(replay));
    schedule_drain(app);
    return;
  }
  AppMut borrowed = cell->borrow_mut();
  if (queue_.empty()) return replay(*borrowed);
  queue_.push_back(std::move(replay));
  run_queued(*borrowed);
}

void SystemPower::run_queued(App& app) {
  while (!queue_.empty()) {
    Replay next = std::move(queue_.front());
    queue_.pop_front();
    next(app);
  }
}

void SystemPower::schedule_drain(std::weak_ptr<AppCell> app) {
  if (drain_scheduled_) return;
  drain_scheduled_ = true;
  foreground_
      .spawn(poll_fn([self = shared_from_this(), app = std::move(app)](const Waker&) {
        self->drain_scheduled_ = false;
        std::shared_ptr<AppCell> cell = app.lock();
        if (!cell) return Poll<Unit>(Unit{});
        if (cell->is_borrowed()) {
          self->schedule_drain(app);
        } else {
          self->run_queued(*cell->borrow_mut());
        }
        return Poll<Unit>(Unit{});
      }))
      .detach();
}

}  // namespace brix

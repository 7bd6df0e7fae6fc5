#include "framework/window/frame_request_callback.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/window/frame_measurement.h"
#include "framework/window/reentrant_window.h"
#include "framework/window/window.h"
#include "framework/window/window_invalidator.h"
#include "framework/window/window_log_target.h"

namespace brix {

namespace {

constexpr Duration kEarlyAllowance{0, 1'000'000};

Duration quarter(Duration span) { return Duration::from_nanos(span.as_nanos() / 4); }

}  // namespace

FrameRequestCallback::FrameRequestCallback(AnyWindowHandle window, AsyncWindowContext context, FrameIntervals intervals,
                                           std::shared_ptr<FrameCycleState> cycle,
                                           std::shared_ptr<WindowInvalidator> invalidator, Clock now)
    : intervals_(intervals),
      window_(window),
      context_(std::move(context)),
      cycle_(std::move(cycle)),
      invalidator_(std::move(invalidator)),
      now_(std::move(now)) {}

template <class F>
bool FrameRequestCallback::run_step(std::string_view context, F&& operation) {
  base::Result<void> done = context_.update_window([&](AnyView, Window& window, App& app) { operation(window, app); });
  if (!done) base::log_error(kWindowLog, fmt::format("{}{}", context, window_.id), done.error());
  return done.ok();
}

bool FrameRequestCallback::work_remains() const {
  return invalidator_->is_dirty() || !cycle_->next_frame_callbacks.empty() || cycle_->continuous_frame_interval;
}

std::optional<Duration> FrameRequestCallback::frame_interval(const FrameRequest& request,
                                                             const std::optional<PowerReading>& power, bool burst,
                                                             bool idle) const {
  if (request.present_now) return std::nullopt;
  std::optional<Duration> interval;
  auto consider = [&](bool applies, const std::optional<Duration>& candidate) {
    if (applies && candidate) interval = interval ? std::max(*interval, *candidate) : *candidate;
  };
  consider(!cycle_->active && !burst, intervals_.inactive);
  consider(power && power->power_state == 1, intervals_.power_saving);
  consider(power && power->pressure_level >= 2, intervals_.pressure);
  const std::optional<Duration>& continuous = cycle_->continuous_frame_interval;
  if (idle && continuous && !continuous->is_zero())
    interval = interval ? std::max(*interval, *continuous) : *continuous;
  return interval;
}

bool FrameRequestCallback::on_cadence(std::optional<Duration> interval) {
  Instant now = now_();
  if (!interval || !last_frame_at_) {
    last_frame_at_ = now;
    return true;
  }
  Instant next = last_frame_at_->checked_add(*interval);
  if (now.checked_add(kEarlyAllowance) < next) return false;
  Duration lateness = now.saturating_duration_since(next);
  last_frame_at_ = lateness > quarter(*interval) ? now : next;
  return true;
}

void FrameRequestCallback::operator()(const FrameRequest& request) {
  if (ReentrantWindow::defer_frame_request(window_, context_)) {
    LOG_DEBUG(kWindowLog, "deferring re-entrant window draw request");
    pending_force_draw_ = pending_force_draw_ || request.force_draw;
    return;
  }
  bool force = std::exchange(pending_force_draw_, false) || request.force_draw;

  std::optional<PowerReading> power;
  {
    base::Result<PowerReading> read = context_.update_window([](AnyView, Window&, App& app) {
      return PowerReading{app.platform().frame_pressure_level(), app.power_state()};
    });
    if (read) {
      power = *read;
    } else {
      base::log_error(kWindowLog, fmt::format("reading power state for frame request for window {}", window_.id),
                      read.error());
    }
  }
  bool burst = cycle_->input_burst.burst_active(now_());

  bool dirty = invalidator_->is_dirty();
  bool queued = !cycle_->next_frame_callbacks.empty();
  bool pending = dirty || queued || force || request.present_now;
  bool idle = !pending && !burst && !cycle_->needs_present;
  bool run_cadence = !idle || cycle_->continuous_frame_interval.has_value();

  if (run_cadence && !on_cadence(frame_interval(request, power, burst, idle))) {
    pending_force_draw_ = pending_force_draw_ || force;
    run_step("rescheduling throttled frame for window ",
             [](Window& window, App&) { window.platform_window().request_frame(); });
    invalidator_->request_frame();
    return;
  }

  std::vector<FrameCycleState::NextFrameCallback> callbacks = std::move(cycle_->next_frame_callbacks);
  cycle_->next_frame_callbacks.clear();
  if (!callbacks.empty()) {
    run_step("running next-frame callbacks for window ", [&](Window& window, App& app) {
      for (FrameCycleState::NextFrameCallback& callback : callbacks) callback(window, app);
    });
  }

  if (force || invalidator_->is_dirty()) {
    (void)present_frame("frame duration", context_, force, now_);
  } else if (request.present_now || cycle_->needs_present || cycle_->continuous_frame_interval || burst) {
    run_step("presenting frame for window ", [](Window& window, App& app) { window.present_only(app); });
  }

  run_step("scheduling follow-up frame for window ", [](Window& window, App&) {
    if (window.invalidator()->is_dirty() || window.has_next_frame_callbacks() || window.continuous_frame_interval()) {
      window.platform_window().request_frame();
    }
  });
  if (work_remains()) invalidator_->request_frame();
}

base::Result<void> present_frame(std::string_view name, const AsyncWindowContext& context, bool force,
                                 const FrameRequestCallback::Clock& now) {
  auto draw = [&] {
    base::Result<void> drawn =
        context.update_window([&](AnyView, Window& window, App& app) { window.draw_and_present(force, app); });
    if (!drawn) {
      base::log_error(kWindowLog, fmt::format("drawing and presenting frame for window {}", context.window_id()),
                      drawn.error());
    }
    return drawn;
  };
  if (!frame_measurements_enabled()) return draw();
  Instant started = now();
  base::Result<void> drawn = draw();
  std::string line = measurement_line(name, now().saturating_duration_since(started));
  std::fputs(line.c_str(), stderr);
  return drawn;
}

}  // namespace brix

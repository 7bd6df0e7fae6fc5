#include "framework/elements/animation/animation_element.h"

#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// Sleeps until the deadline on the App's timer, checking the clock again after each sleep
// (a timer may fire early), then notifies the view.
Async<void> wake_view_at(Instant deadline, EntityId view, BackgroundExecutor timers, AsyncWindowContext context) {
  for (;;) {
    Duration remaining = deadline.saturating_duration_since(timers.now());
    if (remaining.is_zero()) break;
    co_await timers.timer(remaining);
  }
  // The App released or quitting, or the window gone: nobody is left to wake.
  (void)context.update_window([view](AnyView, Window&, App& app) { app.notify(view); });
}

}  // namespace

namespace detail {

AnimationFrame begin_animation_frame(std::span<const Animation> animations, std::optional<AnimationState>& state,
                                     App& app) {
  const Instant now = app.background_executor().now();
  if (!state) state.emplace(AnimationState{AnimationDriver{}, AnimationPosition{0, now}});
  AnimationFrame frame =
      animation_frame(animations, state->position, now, app.reference_instant(), app.reduce_motion());
  if (frame.moved_on) state->driver = AnimationDriver{};
  return frame;
}

void request_next_animation_update(const AnimationFrame& frame, AnimationState& state, ElementWindow& window,
                                   App& app) {
  switch (frame.next) {
    case AnimationFrame::Next::Finished:
      return;
    case AnimationFrame::Next::Deadline:
      spawn_animation_driver(state.driver, frame.deadline, window, app);
      return;
    case AnimationFrame::Next::Frame:
      drawing_window(window, "an animation element").request_animation_frame();
      return;
  }
}

}  // namespace detail

void spawn_animation_driver(AnimationDriver& driver, Instant deadline, ElementWindow& window, App& app) {
  const BackgroundExecutor& timers = app.background_executor();
  if (driver.deadline && *driver.deadline > timers.now() && deadline >= *driver.deadline) return;
  Window& w = drawing_window(window, "an animation element");
  AsyncWindowContext context(w.id(), app.async_handle());
  driver.task.emplace(app.foreground_executor().spawn(wake_view_at(deadline, window.current_view(), timers, context)));
  driver.deadline = deadline;
}

}  // namespace brix

// Touches through the gesture recognizer: taps, pans and flings as pointer and scroll events,
// touches listeners claim for dragging, the long-press timer and momentum one frame a step.
#include <fmt/format.h>

#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/scheduler/async.h"
#include "framework/window/window.h"
#include "framework/window/window_log_target.h"

namespace brix {

namespace {

// Waits without holding the App, then enters the window through the context. The touch id is
// carried along because another touch may be tracked by the time the timer ends. An update that
// fails is logged, as there is no caller to return it to.
Async<void> long_press_timer(AsyncWindowContext context, Task<void> timer, uint64_t touch_id) {
  co_await std::move(timer);
  base::Result<void> handled =
      context.update_window([touch_id](AnyView, Window& window, App& app) { window.fire_long_press(touch_id, app); });
  if (!handled) {
    base::log_error(kWindowLog, fmt::format("handling long-press timer for window {}", context.window_id()),
                    handled.error());
  }
}

// The time left until the tracked touch's long press, when one can still come.
std::optional<Duration> long_press_remaining(const GestureRecognizer& state, Instant now) {
  // An empty result means no long press can come any more, which callers take as the sign to drop
  // the timer. A deadline already past gives a zero wait instead of a negative one.
  if (state.mode != GestureMode::Possible || state.long_press_fired) return std::nullopt;
  return state.long_press_deadline.saturating_duration_since(now);
}

}  // namespace

// Feeds the touch to the recognizer and dispatches what it returns, in order. The drag offer goes
// out before those outputs, and the timer is settled after them, because listeners may claim the
// touch and so change the gesture's mode.
void Window::dispatch_touch(const TouchEvent& touch, App& app) {
  Instant now = app.background_executor().now();
  TouchInput input{static_cast<uint8_t>(touch.phase), touch.touch_id, touch.position, std::nullopt};
  std::vector<GestureOutput> outputs = recognize_gestures(gesture_state_, input, now);
  if (touch.phase == GesturePhase::Began && gesture_state_.tracks(touch.touch_id) && !gesture_state_.press_sent) {
    // Set before dispatching: it keeps the offer to one per press, and the claim in
    // dispatch_gesture_output requires it.
    gesture_state_.press_sent = true;
    // Where a listener may claim the touch for dragging.
    dispatch_gesture_output(TouchDragEvent{gesture_state_.current, gesture_state_.down_position, GesturePhase::Began},
                            app);
  }
  bool tapped = false;
  for (const GestureOutput& output : outputs) {
    tapped = tapped || std::holds_alternative<TapOutput>(output);
    dispatch_gesture_output(output, app);
  }

  if (touch.phase == GesturePhase::Began) {
    // A new touch replaces the timer of an earlier one, so at most one is held.
    long_press_task_.reset();
    if (std::optional<Duration> remaining = long_press_remaining(gesture_state_, now)) {
      AsyncWindowContext context(id(), app.async_handle());
      BackgroundExecutor background = app.background_executor();
      long_press_task_.emplace(app.foreground_executor().spawn(
          long_press_timer(std::move(context), background.timer(*remaining), touch.touch_id)));
    }
  } else if (!long_press_remaining(gesture_state_, now)) {
    // The touch has left the Possible mode or its long press has fired, so the timer has nothing
    // left to wait for.
    long_press_task_.reset();
  }

  // A tap shows what it did at once, without waiting for the next frame.
  if (tapped) draw_if_dirty(app);
  if (gesture_state_.momentum) request_momentum_frame();
}

// Turns one recognizer output into mouse listener calls. The pointer position moves first, so that
// listeners see the window's mouse position at the touch, and propagation is switched on again
// before every dispatch because an earlier listener may have stopped it.
void Window::dispatch_gesture_output(const GestureOutput& output, App& app) {
  if (const auto* scroll = std::get_if<ScrollWheelEvent>(&output)) {
    mouse_position_ = scroll->position;
    app.set_propagate_event(true);
    dispatch_mouse_listeners(*scroll, app);
  } else if (const auto* tap = std::get_if<TapOutput>(&output)) {
    mouse_position_ = tap->up.position;
    app.set_propagate_event(true);
    dispatch_mouse_listeners(tap->down, app);
    // A listener that stopped the press must not keep the release from the others.
    app.set_propagate_event(true);
    dispatch_mouse_listeners(tap->up, app);
  } else if (const auto* drag = std::get_if<TouchDragEvent>(&output)) {
    mouse_position_ = drag->position;
    app.set_propagate_event(true);
    default_prevented_ = false;
    dispatch_mouse_listeners(*drag, app);
    // A listener claims the touch by preventing the default, so that flag is cleared before
    // dispatch. The mode is checked afterwards, since only a touch still undecided can be claimed.
    if (drag->phase == GesturePhase::Began && default_prevented_ && gesture_state_.mode == GestureMode::Possible &&
        gesture_state_.press_sent) {
      claim_touch_for_drag(gesture_state_);
    }
  } else if (const auto* press = std::get_if<LongPressEvent>(&output)) {
    // Phase 0 is the start of the press and is reported where it started; later phases follow the
    // current position.
    mouse_position_ = press->phase == 0 ? press->start_position : press->position;
    app.set_propagate_event(true);
    default_prevented_ = false;
    dispatch_mouse_listeners(*press, app);
    if (press->phase == 0 && default_prevented_ && gesture_state_.mode == GestureMode::Possible &&
        gesture_state_.long_press_fired) {
      claim_touch_for_long_press(gesture_state_);
    }
  }
}

void Window::fire_long_press(uint64_t touch_id, App& app) {
  // The running timer's own task: let it finish instead of cancelling it.
  if (std::optional<Task<void>> running = std::exchange(long_press_task_, std::nullopt)) std::move(*running).detach();
  // The touch may have ended, or its long press already fired, while the timer was waiting.
  if (!gesture_state_.tracks(touch_id) || gesture_state_.long_press_fired) return;
  // Set before dispatching, as the claim for a long press requires it; it also makes
  // long_press_remaining return nothing from here on.
  gesture_state_.long_press_fired = true;
  dispatch_gesture_output(LongPressEvent{gesture_state_.current, 0, gesture_state_.down_position}, app);
}

// The callback serves one frame, so each step that leaves momentum running has to register the
// next.
void Window::request_momentum_frame() {
  on_next_frame([](Window& window, App& app) { window.momentum_step(app); });
  platform_window_->request_frame();
  invalidator_->request_frame();
}

void Window::momentum_step(App& app) {
  std::optional<ScrollWheelEvent> step = gesture_state_.momentum_tick(app.background_executor().now());
  // Without a step nothing registers another frame, and the chain ends here.
  if (!step) return;
  dispatch_gesture_output(*step, app);
  // Looked at after the dispatch, so that momentum which ended during this step asks for no
  // further frame.
  if (gesture_state_.momentum) request_momentum_frame();
}

}  // namespace brix

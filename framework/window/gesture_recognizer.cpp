#include "framework/window/gesture_recognizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brix {

namespace {

double millis(Duration span) { return std::chrono::duration<double, std::milli>(span.to_chrono()).count(); }

// A release this long after the last move has no speed left to fling with.
constexpr double kFlingWindowMs = 100;

ScrollWheelEvent pan_scroll(Point<Pixels> position, float dx, float dy, TouchPhase phase) {
  return ScrollWheelEvent{position, ScrollPixels{dx, dy}, {}, phase};
}

// The fling a release at this speed starts; none when it is too slow, or its speed is not a
// finite number (a touch reported at a wild position).
std::optional<Momentum> fling(const GestureState& state, Instant now) {
  if (millis(now.saturating_duration_since(state.last_sample)) > kFlingWindowMs) return std::nullopt;
  float speed = std::hypot(state.velocity_x, state.velocity_y);
  const GestureSettings& settings = state.settings;
  if (!std::isfinite(speed) || !(speed * 1000 >= settings.min_fling_speed)) return std::nullopt;
  if (!(settings.friction > 0 && settings.friction < 1)) return std::nullopt;
  // The speed falls by the friction every millisecond, down to the stop speed.
  double ms = std::log(settings.momentum_stop_speed / (speed * 1000.0)) / std::log(double(settings.friction));
  if (!(ms > 0)) return std::nullopt;
  Duration duration{std::chrono::duration<double, std::milli>(ms)};
  return Momentum{.start = now,
                  .duration = duration,
                  .direction_x = state.velocity_x / speed,
                  .direction_y = state.velocity_y / speed,
                  .speed = speed,
                  .position = state.current,
                  .reported = 0,
                  .friction = settings.friction};
}

void follow_move(GestureState& state, Point<Pixels> position, Instant now, float dx, float dy) {
  double dt = millis(now.saturating_duration_since(state.last_sample));
  if (dt > 0) {
    // Smoothed over the latest moves, so that one jittery sample does not decide a fling.
    state.velocity_x = float(0.6 * (dx / dt) + 0.4 * state.velocity_x);
    state.velocity_y = float(0.6 * (dy / dt) + 0.4 * state.velocity_y);
  }
  state.last_sample = now;
  state.current = position;
}

}  // namespace

std::vector<GestureOutput> recognize(GestureState& state, const TouchEvent& touch, Instant now) {
  std::vector<GestureOutput> outputs;
  if (touch.phase == GesturePhase::Began) {
    // A new finger takes over from any other and stops a fling.
    GestureSettings settings = state.settings;
    state = GestureState{};
    state.settings = settings;
    state.mode = GestureMode::Tracking;
    state.touch_id = touch.touch_id;
    state.start = state.current = touch.position;
    state.started = state.last_sample = now;
    state.long_press_deadline = now.checked_add(settings.long_press_time);
    return outputs;
  }
  if (state.mode == GestureMode::Idle || state.touch_id != touch.touch_id) return outputs;

  bool ends = touch.phase == GesturePhase::Ended || touch.phase == GesturePhase::Cancelled;
  Point<Pixels> position = touch.position;
  Point<Pixels> start = state.start;
  switch (state.mode) {
    case GestureMode::DragClaimed:
      state.current = position;
      outputs.push_back(TouchDragEvent{position, start, touch.phase});
      break;
    case GestureMode::LongPressClaimed:
      state.current = position;
      outputs.push_back(LongPressEvent{position, static_cast<uint8_t>(touch.phase), start});
      break;
    case GestureMode::Tracking: {
      float dx = position.x.value - state.current.x.value;
      float dy = position.y.value - state.current.y.value;
      if (touch.phase == GesturePhase::Changed) {
        follow_move(state, position, now, dx, dy);
        bool first_pan = false;
        float wandered = std::hypot(position.x.value - start.x.value, position.y.value - start.y.value);
        if (!state.panning && wandered > state.settings.touch_slop) {
          state.panning = first_pan = true;
          state.long_press_fired = true;  // too far for a long press
        }
        if (state.panning) {
          outputs.push_back(pan_scroll(position, dx, dy, first_pan ? TouchPhase::Started : TouchPhase::Moved));
        }
        break;
      }
      if (touch.phase == GesturePhase::Ended && !state.panning && !state.long_press_fired &&
          now.saturating_duration_since(state.started) < state.settings.tap_time) {
        outputs.push_back(TapOutput{MouseUpEvent{MouseButton::Left, position, {}, 1},
                                    MouseDownEvent{MouseButton::Left, position, {}, 1}});
      } else if (state.panning) {
        state.current = position;
        if (touch.phase == GesturePhase::Ended) state.momentum = fling(state, now);
        if (!state.momentum) outputs.push_back(pan_scroll(position, 0, 0, TouchPhase::Ended));
      }
      break;
    }
    case GestureMode::Idle:
      break;
  }
  if (ends) state.mode = GestureMode::Idle;
  return outputs;
}

void claim_touch_for_drag(GestureState& state) { state.mode = GestureMode::DragClaimed; }

void claim_touch_for_long_press(GestureState& state) { state.mode = GestureMode::LongPressClaimed; }

float momentum_distance(const Momentum& momentum, Duration elapsed) {
  // The integral of speed × friction^t over the elapsed milliseconds.
  double t = std::min(millis(elapsed), millis(momentum.duration));
  double f = momentum.friction;
  return float(momentum.speed * (std::pow(f, t) - 1) / std::log(f));
}

}  // namespace brix

#include "framework/elements/div/wheel_scroll.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "framework/app/app.h"
#include "framework/elements/element_window.h"

namespace brix {
namespace {

// Under 28 ms between two events of a gesture keeps its lock.
constexpr Duration kGestureGap{0, 27'999'999};
constexpr float kLockDecisionPixels = 6.0f;
constexpr float kReleaseRatio = 1.9f;

bool moves(float offset, float share, float max) {
  if (share == 0) return false;
  if (std::isnan(share)) return true;
  assert(max >= 0);
  return std::clamp(offset + share, -max, 0.0f) != offset;
}

}  // namespace

void ScrollAxisLock::apply(ScrollPixels& delta, TouchPhase phase, Instant now) {
  float ax = std::fabs(delta.x);
  float ay = std::fabs(delta.y);
  if (phase == TouchPhase::Ended) {
    *this = {};
    return;
  }
  if (delta.x == 0 && delta.y == 0) {
    if (phase == TouchPhase::Started) *this = {};
    return;
  }
  bool continuing = phase == TouchPhase::Moved && last_accepted &&
                    (*last_accepted > now || now.saturating_duration_since(*last_accepted) <= kGestureGap);
  last_accepted = now;
  auto keep = [&] {
    if (axis == Axis::Vertical) delta.x = 0;
    if (axis == Axis::Horizontal) delta.y = 0;
  };
  if (!continuing) {
    axis = ax > ay ? Axis::Horizontal : Axis::Vertical;
    return keep();
  }
  if (std::max(ax, ay) < kLockDecisionPixels || axis == Axis::None) return keep();
  float along = axis == Axis::Vertical ? ay : ax;
  float across = axis == Axis::Vertical ? ax : ay;
  if (along >= across || across < kReleaseRatio * along) return keep();
  axis = Axis::None;
}

bool can_scroll(Point<Pixels> offset, float dx, float dy, Size<Pixels> max) {
  return moves(offset.x.value, dx, max.width.value) || moves(offset.y.value, dy, max.height.value);
}

void listen_for_wheel_scroll(WheelScrollTarget target, ElementWindow& window) {
  window.on_mouse_event([t = std::move(target), view = window.current_view()](
                            const MouseEvent& event, DispatchPhase phase, ElementWindow& window, App& app) {
    const auto* wheel = std::get_if<ScrollWheelEvent>(&event);
    if (!wheel || phase != DispatchPhase::Bubble || !window.hit_test_contains(t.hitbox)) return;
    ScrollPixels delta;
    if (const auto* lines = std::get_if<ScrollLines>(&wheel->delta)) {
      delta = {lines->x * t.line_height, lines->y * t.line_height};
    } else {
      delta = std::get<ScrollPixels>(wheel->delta);
      if (t.restrict_scroll_to_axis) {
        t.axis_lock->borrow_mut()->apply(delta, wheel->touch_phase, app.background_executor().now());
      }
    }
    bool scroll_x = t.overflow.x == Overflow::Scroll;
    bool scroll_y = t.overflow.y == Overflow::Scroll;
    // A plain wheel turns a scroller of one axis along that axis.
    float dx = !scroll_x ? 0 : delta.x == 0 && !t.restrict_scroll_to_axis && !scroll_y ? delta.y : delta.x;
    float dy = !scroll_y ? 0 : delta.y == 0 && !scroll_x && !t.restrict_scroll_to_axis ? delta.x : delta.y;
    if (dx != 0 && dy != 0 && !t.allow_concurrent_scroll) {
      if (std::fabs(dx) > std::fabs(dy)) {
        dy = 0;
      } else {
        dx = 0;
      }
    }
    Point<Pixels> before = *t.offset->borrow();
    if (!can_scroll(before, dx, dy, t.max_offset)) return;
    Point<Pixels> after{before.x + Pixels(dx), before.y + Pixels(dy)};
    *t.offset->borrow_mut() = after;
    if (after == before) return;
    window.note_scroll_change(t.note);
    app.notify(view);
  });
}

}  // namespace brix

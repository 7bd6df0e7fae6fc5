#include "framework/elements/list/list_wheel.h"

#include <cmath>
#include <variant>

#include "framework/elements/element_window.h"

namespace brix {
namespace {

// A line of a wheel moves a list this far.
constexpr float kListLinePixels = 20;

// Zero counts as positive; a NaN never matches.
bool same_sign(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return false;
  return (a >= 0) == (b >= 0);
}

float combine(float stored, float next) { return same_sign(stored, next) ? stored + next : next; }

// The deltas of the frame so far, in the kind of the last one.
struct WheelSum {
  bool lines = false;
  float x = 0;
  float y = 0;

  // Adds the event's delta and answers the sum in pixels.
  Point<Pixels> add(const ScrollDelta& delta) {
    bool next_lines = std::holds_alternative<ScrollLines>(delta);
    float dx = next_lines ? std::get<ScrollLines>(delta).x : std::get<ScrollPixels>(delta).x;
    float dy = next_lines ? std::get<ScrollLines>(delta).y : std::get<ScrollPixels>(delta).y;
    if (next_lines == lines) {
      x = combine(x, dx);
      y = combine(y, dy);
    } else {
      x = dx;
      y = dy;
      lines = next_lines;
    }
    float scale = lines ? kListLinePixels : 1;
    return {Pixels(x * scale), Pixels(y * scale)};
  }
};

}  // namespace

void listen_for_list_wheel(ListWheelTarget target, ElementWindow& window) {
  window.on_mouse_event([t = std::move(target), sum = WheelSum{}](const MouseEvent& event, DispatchPhase phase,
                                                                  ElementWindow& window, App& app) mutable {
    const auto* wheel = std::get_if<ScrollWheelEvent>(&event);
    if (!wheel || phase != DispatchPhase::Bubble || !window.hit_test_contains(t.hitbox)) return;
    Point<Pixels> delta = sum.add(wheel->delta);
    auto list = t.state.cell().borrow_mut();
    handle_wheel_scroll(*list, t.shown, t.viewport_height, delta, t.view, window, app);
  });
}

}  // namespace brix

// Where the input method opens its composition and candidates: at the text field's caret, or
// at the text being composed.
#include <cmath>
#include <memory>
#include <optional>

#include "framework/window/window.h"

namespace brix {

namespace {

// Characters whose bounds lie this close count as drawn at the same place.
constexpr float kSamePlace = 0.1f;

bool same_place(const Bounds<Pixels>& a, const Bounds<Pixels>& b) {
  auto near = [](Pixels x, Pixels y) { return std::fabs(x.value - y.value) <= kSamePlace; };
  return near(a.origin.x, b.origin.x) && near(a.origin.y, b.origin.y) && near(a.size.width, b.size.width) &&
         near(a.size.height, b.size.height);
}

// The composition's last character, or the first of the characters before it drawn at the same
// place: a field that has not laid out the composed text yet answers one place for all of it.
// Offsets the field cannot bound (inside a character) are stepped over.
std::optional<Bounds<Pixels>> composition_bounds(PlatformInputHandler& handler, TextRange composed, Window& window,
                                                 App& app) {
  std::optional<Bounds<Pixels>> found;
  for (size_t end = composed.end; end > composed.start; --end) {
    std::optional<Bounds<Pixels>> bounds = handler.query_bounds_for_range({end - 1, end}, window, app);
    if (!bounds) continue;
    if (found && !same_place(*bounds, *found)) break;
    found = bounds;
  }
  return found;
}

std::optional<Bounds<Pixels>> caret_bounds(PlatformInputHandler& handler, Window& window, App& app) {
  if (std::optional<TextRange> composed = handler.query_marked_text_range(window, app);
      composed && composed->end > composed->start) {
    if (std::optional<Bounds<Pixels>> bounds = composition_bounds(handler, *composed, window, app)) return bounds;
  }
  std::optional<TextSelection> selection = handler.query_selected_text_range(window, app);
  if (!selection) return std::nullopt;
  return handler.query_bounds_for_range(selection->range, window, app);
}

}  // namespace

void Window::schedule_ime_position_update() {
  on_next_frame([](Window& window, App& app) {
    PlatformWindow& native = window.platform_window();
    std::unique_ptr<PlatformInputHandler> handler = native.take_input_handler();
    if (!handler) return;
    if (std::optional<Bounds<Pixels>> caret = caret_bounds(*handler, window, app)) native.update_ime_position(*caret);
    native.set_input_handler(std::move(handler));
  });
  platform_window_->request_frame();
  invalidator_->request_frame();
}

}  // namespace brix

/*
 * Chooses the display and the rectangle for a new window. place_window settles the display first,
 * because the rectangle depends on it. Bounds given by the caller are then used as they are;
 * otherwise the active window's rectangle, or the display's default one, goes through
 * cascade_bounds. centered_bounds is a separate way to a rectangle and shares only the display
 * lookup. Nothing is stored here: each call asks the App and its platform afresh.
 */
#include "framework/window/window_placement.h"

#include <algorithm>

#include "framework/app/app.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Without a display, windows open at the size of a display's default window.
constexpr Bounds<Pixels> kNoDisplayBounds{{Pixels(0), Pixels(0)}, {Pixels(1536), Pixels(1095)}};

struct ActiveWindow {
  std::optional<DisplayId> display;
  WindowBounds bounds;
};

// The active window's display and bounds: from the window stack when it is out for an
// update (the newest entry first), else from the App's table.
std::optional<ActiveWindow> active_window(App& app) {
  std::optional<AnyWindowHandle> active = app.platform().active_window();
  if (!active) return std::nullopt;
  const std::vector<WindowStackEntry>& stack = app.window_stack();
  for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry) {
    if (entry->id == active->id) return ActiveWindow{entry->display, entry->bounds};
  }
  // An active window found in neither place gives nullopt, which place_window treats like having
  // no active window.
  if (Window* window = app.stored_window(active->id)) return ActiveWindow{window->display(), window->bounds()};
  return std::nullopt;
}

}  // namespace

std::shared_ptr<PlatformDisplay> find_display(App& app, DisplayId id) {
  for (std::shared_ptr<PlatformDisplay>& display : app.platform().displays()) {
    if (display->id() == id) return std::move(display);
  }
  return nullptr;
}

Bounds<Pixels> centered_bounds(std::optional<DisplayId> display_id, Size<Pixels> size, App& app) {
  // An id that matches no display falls back to the primary one, just as a missing id does.
  std::shared_ptr<PlatformDisplay> display = display_id ? find_display(app, *display_id) : nullptr;
  if (!display) display = app.platform().primary_display();
  if (!display) return {{Pixels(0), Pixels(0)}, size};
  Bounds<Pixels> on = display->bounds();
  // Shrinking comes before centring, so the origin cannot land left of or above the display. On a
  // 1000x800 display at (0, 0), a size of 1200x400 becomes 1000x400 at (0, 200).
  Size<Pixels> fitted{Pixels(std::min(size.width.value, on.size.width.value)),
                      Pixels(std::min(size.height.value, on.size.height.value))};
  return {{Pixels(on.origin.x.value + on.size.width.value / 2 - fitted.width.value / 2),
           Pixels(on.origin.y.value + on.size.height.value / 2 - fitted.height.value / 2)},
          fitted};
}

Bounds<Pixels> cascade_bounds(Bounds<Pixels> source, Bounds<Pixels> display) {
  Point<Pixels> candidate{source.origin.x + Pixels(25), source.origin.y + Pixels(25)};
  // A window whose edge exactly meets the display's edge still fits.
  bool fits_x = candidate.x + source.size.width <= display.origin.x + display.size.width;
  bool fits_y = candidate.y + source.size.height <= display.origin.y + display.size.height;
  // When one axis fails, that axis goes to the display's origin and the other returns to the
  // source's coordinate, without the 25 pixel step. On a 1000x800 display at (0, 0), a 400x300
  // source at (590, 100) would end at 1015 across, so it opens at (0, 100). If both fail, it opens
  // at the display's origin. The size is kept even if it exceeds the display.
  Point<Pixels> origin{fits_x ? (fits_y ? candidate.x : source.origin.x) : display.origin.x,
                       fits_y ? (fits_x ? candidate.y : source.origin.y) : display.origin.y};
  return Bounds<Pixels>{origin, source.size};
}

WindowPlacement place_window(App& app, const WindowParams& params) {
  std::optional<ActiveWindow> active = active_window(app);
  WindowPlacement placement;
  // The active window's display counts only when the caller gave neither a display nor bounds.
  // Bounds without a display id therefore go with the primary display.
  if (params.display_id) {
    placement.display = find_display(app, *params.display_id);
  } else if (!params.bounds && active && active->display) {
    placement.display = find_display(app, *active->display);
  }
  if (!placement.display) placement.display = app.platform().primary_display();
  // The id follows the display really found, so an unknown requested id becomes the primary
  // display's. With no display at all the requested id is kept.
  placement.display_id = placement.display ? std::optional(placement.display->id()) : params.display_id;

  if (params.bounds) {
    placement.bounds = *params.bounds;
    return placement;
  }
  // The active window cascades only onto its own display (or when neither has one).
  bool cascades = active && (active->display ? placement.display_id == active->display : !placement.display_id);
  Bounds<Pixels> display_bounds = placement.display ? placement.display->bounds() : kNoDisplayBounds;
  Bounds<Pixels> source = cascades             ? active->bounds.bounds
                          : placement.display ? placement.display->default_bounds()
                                              : kNoDisplayBounds;
  // Default bounds are cascaded too. Without a display, source and display are both 1536 wide, so
  // the step to 25 would end at 1561 and the window goes back to (0, 0).
  placement.bounds = WindowBounds{cascades ? active->bounds.state : WindowState::Windowed,
                                  cascade_bounds(source, display_bounds)};
  return placement;
}

}  // namespace brix

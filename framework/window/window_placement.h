#pragma once

#include <memory>
#include <optional>

#include "framework/platform/platform_display.h"
#include "framework/platform/platform_window.h"

namespace brix {

class App;

// The display with the id among the platform's displays, if any.
std::shared_ptr<PlatformDisplay> find_display(App& app, DisplayId id);

// Where a new window opens: on which display, with which bounds.
struct WindowPlacement {
  std::optional<DisplayId> display_id;
  std::shared_ptr<PlatformDisplay> display;
  WindowBounds bounds;
};

// A window without bounds opens 25 pixels right of and below the active window on the same
// display (else the display's default bounds), in the active window's state, moved back to
// the display's edge on an axis where it would cross it.
WindowPlacement place_window(App& app, const WindowParams& params);

// A window of `size` centred on the display with the id (else the primary one), shrunk to
// fit it; at the origin without any display.
Bounds<Pixels> centered_bounds(std::optional<DisplayId> display_id, Size<Pixels> size, App& app);

// The cascade alone: the source's rectangle moved by (25, 25), kept on the display.
Bounds<Pixels> cascade_bounds(Bounds<Pixels> source, Bounds<Pixels> display);

}  // namespace brix

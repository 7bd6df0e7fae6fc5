#pragma once

#include <optional>

#include "framework/elements/element_window.h"
#include "framework/platform/cursor_style.h"
#include "framework/support/any_box.h"

namespace brix {

// The drag in progress, kept in the App: the view drawn under the pointer, the value dragged
// (its type decides which targets take it), where the pointer holds the view, and the cursor
// the source asked for.
struct ActiveDrag {
  AnyView view;
  AnyBox value;
  Point<Pixels> cursor_offset{};
  std::optional<CursorStyle> cursor_style{};
};

// The App's drag, when one is active.
ActiveDrag* active_drag(App& app);

}  // namespace brix

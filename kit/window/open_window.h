#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "base/unique_function.h"
#include "framework/geometry/geometry.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/window_id.h"
#include "framework/window/any_view.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

// The platform leaves the title bar to the app (the kit's TitleBar draws it); the inset is
// where a system's own window buttons would stand, which the bar's content keeps clear of.
struct TitleBarOptions {
  brix::Point<brix::Pixels> system_button_inset{brix::Pixels(9), brix::Pixels(9)};
};

// What a kit window is opened with. The standard options: focused, movable, resizable and
// minimisable, with the kit's own title bar; the caller adds the title, the bounds and the
// smallest size.
struct WindowOptions {
  std::string title;
  std::optional<brix::WindowBounds> bounds;
  std::optional<brix::Size<brix::Pixels>> min_size;
  bool focus = true;
  bool movable = true;
  bool resizable = true;
  bool minimizable = true;
  TitleBarOptions title_bar;
};

// Opens a window whose root is a kit Root around the view `build(Window&, App&)` makes;
// `build` runs once, inside the window's creation, so the view is the opening's first entity
// and the Root its second. Answers the window's handle, or why it could not open.
base::Result<brix::AnyWindowHandle> open_window(brix::App& app, WindowOptions options,
                                                base::UniqueFunction<brix::AnyView(brix::Window&, brix::App&)> build);

}  // namespace brix_kit

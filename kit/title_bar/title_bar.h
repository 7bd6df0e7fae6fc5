#pragma once

#include "framework/elements/div/div.h"
#include "framework/geometry/geometry.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

// The window's own title bar, 34 px high: a drag area holding the caller's children, then
// minimise, maximise (restore while maximised) and close, all drawn by the kit. The platform
// handles them as a desktop's own caption: dragging the area moves the window (the window
// manager's move when one runs) and close asks the window to close as the window manager's
// close does.
class TitleBar {
 public:
  static constexpr brix::Pixels kHeight{34};
  static constexpr brix::Pixels kButtonWidth{46};

  TitleBar() = default;

  TitleBar&& child(brix::AnyElement child) && {
    children_.push_back(std::move(child));
    return std::move(*this);
  }
  // Where a system's own window buttons would stand; the drag area's content starts this far
  // from the bar's left and top edges.
  TitleBar&& system_button_inset(brix::Point<brix::Pixels> inset) && {
    inset_ = inset;
    return std::move(*this);
  }

  brix::Div render(brix::Window& window, brix::App& app) &&;

 private:
  brix::DivChildren children_;
  brix::Point<brix::Pixels> inset_{brix::Pixels(9), brix::Pixels(9)};
};

}  // namespace brix_kit

#pragma once

// What the desktop host asks of the window system about the widget window, named by its
// native handle. The program's answers come from the window system (native_desktop_ops);
// tests answer with a desktop of their own making.

#include <cstdint>
#include <memory>
#include <optional>

#include "src/ui/widget/desktop_placement.h"

namespace kivora::ui::widget {

class DesktopOps {
 public:
  virtual ~DesktopOps() = default;
  // All zero when the window is gone.
  virtual ScreenRect window_rect(uint64_t window) = 0;
  // The primary monitor's area without panels and docks; all zero when unknown.
  virtual ScreenRect work_area() = 0;
  virtual ScreenPoint cursor() = 0;
  virtual bool left_button_down() = 0;
  // A click at the pointer lands on the widget or on the desktop below it.
  virtual bool pointer_reaches(uint64_t window) = 0;
  // The window that draws the desktop, which the widget is kept just above; none where the
  // bare root window shows the desktop.
  virtual std::optional<uint64_t> find_desktop_host() = 0;
  // A tool window without a taskbar entry, never above others, owned by the desktop's window
  // when there is one: sent to the bottom.
  virtual void prepare(uint64_t window, std::optional<uint64_t> owner) = 0;
  virtual void set_owner(uint64_t window, uint64_t owner) = 0;
  virtual void send_to_bottom(uint64_t window) = 0;
  // Moves the window's top-left corner, keeping it at the bottom.
  virtual void place_at_bottom(uint64_t window, ScreenPoint at) = 0;
  // Where the window takes the mouse; elsewhere clicks pass through to the desktop.
  virtual void set_interactive(uint64_t window, bool interactive) = 0;
};

std::unique_ptr<DesktopOps> native_desktop_ops();

}  // namespace kivora::ui::widget

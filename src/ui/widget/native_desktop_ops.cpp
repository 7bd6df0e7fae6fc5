/*
 * Answers the desktop host's questions and requests through the host::win calls, keeping no state
 * of its own between calls. Queries turn an absent result into an all-zero rectangle or an empty
 * optional. Requests change the window's extended style, owner or z-order; style changes go
 * through set_host_styles, which leaves the framework's own style bits alone.
 */
#include <memory>
#include <optional>

#include "host/win/monitors.h"
#include "host/win/window.h"
#include "src/desktop/idle/left_button.h"
#include "src/ui/widget/desktop_ops.h"

namespace kivora::ui::widget {
namespace {

namespace win = host::win;

// The styles the host owns on the widget window; the others are the framework's.
constexpr uint32_t kHostOwnedStyles = win::ex_style::topmost | win::ex_style::transparent | win::ex_style::tool_window |
                                      win::ex_style::app_window | win::ex_style::layered;

// From origin and size to edges: x 100 and width 440 give left 100 and right 540.
ScreenRect native_screen_rect(const win::Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

class NativeDesktopOps final : public DesktopOps {
 public:
  ScreenRect window_rect(uint64_t window) override {
    const std::optional<win::Rect> r = win::window_rect(win::WindowHandle{window});
    return r ? native_screen_rect(*r) : ScreenRect{};
  }

  ScreenRect work_area() override {
    const std::optional<win::Monitor> primary = win::primary_monitor();
    return primary ? native_screen_rect(primary->work_area) : ScreenRect{};
  }

  ScreenPoint cursor() override {
    const win::Point p = win::cursor_position();
    return {p.x, p.y};
  }

  bool left_button_down() override { return idle::left_button_down(); }

  bool pointer_reaches(uint64_t window) override { return win::pointer_reaches_window(win::WindowHandle{window}); }

  std::optional<uint64_t> find_desktop_host() override {
    const std::optional<win::ForeignWindow> desktop = win::desktop_window();
    if (!desktop) return std::nullopt;
    // The bare id goes out as the owner; set_owner wraps it in a ForeignWindow again.
    return desktop->x_window;
  }

  void prepare(uint64_t window, std::optional<uint64_t> owner) override {
    const win::WindowHandle handle{window};
    set_host_styles(handle, win::ex_style::tool_window);
    if (owner) set_owner(window, *owner);
    // Lowering comes last, after the style and the owner are set, so the window ends up with the
    // bottom as its latest z-order request.
    send_to_bottom(window);
  }

  // The owner is narrowed to 32 bits, so it must be an id such as find_desktop_host returns, not
  // an arbitrary 64-bit handle.
  void set_owner(uint64_t window, uint64_t owner) override {
    (void)win::set_foreign_owner(win::WindowHandle{window}, win::ForeignWindow{static_cast<uint32_t>(owner)});
  }

  void send_to_bottom(uint64_t window) override {
    (void)win::set_window_pos(win::WindowHandle{window}, win::ZOrder::bottom, {},
                              {.no_move = true, .no_size = true, .no_activate = true});
  }

  // The zero width and height are placeholders: no_size keeps the window's present size.
  void place_at_bottom(uint64_t window, ScreenPoint at) override {
    (void)win::set_window_pos(win::WindowHandle{window}, win::ZOrder::bottom, {at.x, at.y, 0, 0},
                              {.no_size = true, .no_activate = true});
  }

  void set_interactive(uint64_t window, bool interactive) override {
    const win::WindowHandle handle{window};
    // As in Win32, layered and transparent together let the mouse through to what lies below;
    // tool_window is in both sets, or a switch would clear it.
    const uint32_t wanted = interactive
                                ? win::ex_style::tool_window
                                : win::ex_style::tool_window | win::ex_style::layered | win::ex_style::transparent;
    // An unchanged style ends here, which spares the window a needless frame update; a changed one
    // is followed by frame_changed so that it takes effect.
    if (!set_host_styles(handle, wanted)) return;
    (void)win::set_window_pos(handle, win::ZOrder::unchanged, {},
                              {.no_move = true, .no_size = true, .no_activate = true, .frame_changed = true});
  }

 private:
  // The widget is never activated, by a click or otherwise, and keeps its per-pixel alpha
  // whatever the mouse does: layered stays when the framework made it so. Returns whether the
  // style changed.
  static bool set_host_styles(win::WindowHandle window, uint32_t wanted) {
    const uint32_t old = win::window_ex_style(window);
    // Host-owned bits are cleared and only the wanted ones put back, so topmost and app_window go
    // on each call. From tool_window, layered and transparent, a wanted tool_window drops
    // transparent alone: layered is carried over from the old style.
    const uint32_t next =
        (old & ~kHostOwnedStyles) | wanted | (old & win::ex_style::layered) | win::ex_style::no_activate;
    if (next == old) return false;
    win::set_window_ex_style(window, next);
    return true;
  }
};

}  // namespace

std::unique_ptr<DesktopOps> native_desktop_ops() { return std::make_unique<NativeDesktopOps>(); }

}  // namespace kivora::ui::widget

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/win/styles.h"
#include "host/win/types.h"

// Native windows: classes with a procedure, creation and destruction, placement, styles,
// focus and activation, capture, invalidation. A window belongs to the thread that created
// it; its procedure runs only there. Functions that change a window must be called on that
// thread; the queries marked "any thread" may be called from others.
namespace host::win {

// A window's icon: rows of 0xAARRGGBB pixels, top row first.
struct WindowIcon {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels{};
};

struct WindowClass {
  std::string name{};
  WindowProc procedure{};
  // Shown by the desktop for every window of the class; none leaves the desktop's default.
  std::shared_ptr<const WindowIcon> icon{};
};

// Registers a class; registering a name twice fails.
base::Result<void> register_class(WindowClass window_class);
bool is_class_registered(std::string_view name);

struct CreateWindowRequest {
  std::string class_name{};
  std::string title{};
  uint32_t style = 0;      // style::*
  uint32_t ex_style = 0;   // ex_style::*
  Rect bounds{};           // client area in screen coordinates, device pixels
  WindowHandle owner{};    // kept above its owner, and transient for it
  bool message_only = false;  // no native surface, receives no broadcasts
  void* create_param = nullptr;
};

// What the procedure receives with nc_create and create (lparam points to it).
struct CreateInfo {
  const CreateWindowRequest* request;
  void* create_param;
};

// Creates the window: sends nc_create (a result of 0 refuses the window, which then fails
// with "window creation refused"), then create (-1 refuses it too), then size and move,
// and shows it when the style has `visible`.
base::Result<WindowHandle> create_window(const CreateWindowRequest& request);

// Sends destroy and nc_destroy, releases the native surface, kills the window's timers and
// drops its pending paint. Windows it owns are destroyed first.
base::Result<void> destroy_window(WindowHandle window);

// The processing of messages a procedure does not handle itself: close destroys the
// window, paint validates it, nc_create and query_end_session answer 1, nc_hit_test answers
// hit_client, a left press on the window's own title bar or border (nc_left_button_down)
// starts moving or sizing it, the rest answer 0.
int64_t default_window_proc(WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam);

// Any thread.
bool is_window(WindowHandle window);
bool is_window_visible(WindowHandle window);
bool is_iconic(WindowHandle window);
bool is_zoomed(WindowHandle window);
bool is_window_enabled(WindowHandle window);
std::optional<ThreadId> window_thread(WindowHandle window);

// The pointer-sized value a procedure keeps with its window (zero at creation).
void set_user_data(WindowHandle window, uintptr_t value);
uintptr_t user_data(WindowHandle window);

// Named values a window keeps for whoever asks (any thread). Setting fails only for a window
// that does not exist; an unset name reads as zero. Removing answers the value it had.
// The desktop reads one property itself: a window without a frame that fills a monitor is
// taken for a fullscreen application unless it carries kNonRudeProperty.
inline constexpr std::string_view kNonRudeProperty = "NonRudeHWND";
bool set_prop(WindowHandle window, std::string_view name, uintptr_t value);
uintptr_t get_prop(WindowHandle window, std::string_view name);
uintptr_t remove_prop(WindowHandle window, std::string_view name);

enum class ShowCommand : uint8_t {
  hide,
  show,               // shows and activates
  show_no_activate,
  show_normal,        // restores and activates
  show_maximized,
  minimize,
  restore,
};
// Returns whether the window was visible before.
bool show_window(WindowHandle window, ShowCommand command);

enum class ZOrder : uint8_t { unchanged, top, bottom, topmost, not_topmost };

struct PositionFlags {
  bool no_move = false;
  bool no_size = false;
  bool no_activate = false;
  bool frame_changed = false;
};
// Moves, sizes and restacks the window; the procedure receives move and size at once.
base::Result<void> set_window_pos(WindowHandle window, ZOrder z_order, Rect bounds, PositionFlags flags);

// The client area in screen coordinates. The window manager's frame is not part of the
// window, so the window rectangle and the client rectangle are the same.
std::optional<Rect> window_rect(WindowHandle window);
std::optional<Rect> client_rect(WindowHandle window);  // origin (0, 0)

struct Placement {
  ShowCommand state = ShowCommand::show_normal;  // show_normal, show_maximized or minimize
  Rect normal_bounds{};                          // where it is (or goes back to) when restored
};
std::optional<Placement> window_placement(WindowHandle window);
base::Result<void> set_window_placement(WindowHandle window, const Placement& placement);

std::optional<Point> client_to_screen(WindowHandle window, Point p);
std::optional<Point> screen_to_client(WindowHandle window, Point p);

base::Result<void> set_window_text(WindowHandle window, std::string_view text);
std::string window_text(WindowHandle window);

uint32_t window_style(WindowHandle window);
uint32_t window_ex_style(WindowHandle window);
// A window whose frame the application draws itself gets no title bar or border from the
// desktop. Others have them when their style has a caption or is not a popup.
base::Result<void> set_app_drawn_frame(WindowHandle window, bool app_drawn);
// Where a layered, transparent window still takes the pointer (client rectangles): clicks
// anywhere else pass through to what lies below. None lets every click pass, as the style
// alone says.
base::Result<void> set_input_region(WindowHandle window, std::vector<Rect> region);
// Where the window shows at all (client rectangles); empty: all of it. A window with per-pixel
// alpha cut to what it draws shows no black where no compositing manager blends it.
base::Result<void> set_window_shape(WindowHandle window, std::vector<Rect> shape);

// Applies a new style; returns the previous one.
uint32_t set_window_style(WindowHandle window, uint32_t style);
uint32_t set_window_ex_style(WindowHandle window, uint32_t ex_style);

WindowHandle window_owner(WindowHandle window);
base::Result<void> set_window_owner(WindowHandle window, WindowHandle owner);

// A disabled window receives no mouse or keyboard input.
bool enable_window(WindowHandle window, bool enable);

// Activation and keyboard focus of the calling thread's windows. The active window is the
// top-level window with the keyboard focus; activation sends activate and set_focus to the
// new window and activate (inactive) and kill_focus to the old one.
WindowHandle active_window();
WindowHandle focus_window();
WindowHandle set_active_window(WindowHandle window);  // returns the previous one
WindowHandle set_focus(WindowHandle window);
// Asks the window manager to raise and activate the window.
bool set_foreground_window(WindowHandle window);

// Mouse capture: the window keeps receiving the mouse while a button is held.
WindowHandle set_capture(WindowHandle window);
void release_capture();
WindowHandle capture_window();

// Where a move or size that the user starts from an application-drawn frame holds the
// window; the values are the desktop's own (_NET_WM_MOVERESIZE).
enum class MoveResizeEdge : uint8_t {
  top_left = 0,
  top = 1,
  top_right = 2,
  right = 3,
  bottom_right = 4,
  bottom = 5,
  bottom_left = 6,
  left = 7,
  move = 8,
};
// Lets the user move or size the window while the left button stays down, as dragging a
// title bar or border does: a window manager does it when one runs; without one the window
// follows the pointer here, between an enter_size_move and an exit_size_move message.
base::Result<void> begin_move_resize(WindowHandle window, MoveResizeEdge edge);

// Arms one mouse_leave message for when the pointer next leaves the window.
base::Result<void> track_mouse_leave(WindowHandle window);

// Marks the window for painting (any thread): the owner's queue yields paint once nothing
// else is pending, until the window is validated.
base::Result<void> invalidate(WindowHandle window);
void validate(WindowHandle window);

// The pointer in screen coordinates.
Point cursor_position();
// Whether a click at the pointer would land on the window or on the desktop below it; false
// when another window covers the pointer, or for a window that does not exist.
bool pointer_reaches_window(WindowHandle window);
// Whether the desktop shows what lies behind the window where it draws nothing: it has
// per-pixel alpha and a compositing manager runs. Elsewhere those pixels show black.
bool shows_transparency(WindowHandle window);

// Another program's top-level window, named by its X window.
struct ForeignWindow {
  uint32_t x_window = 0;
  friend bool operator==(const ForeignWindow&, const ForeignWindow&) = default;
};
// The window that draws the desktop itself, a client of the desktop type (a file manager's
// icon view); none where the bare root window shows the desktop.
std::optional<ForeignWindow> desktop_window();
// Keeps the window above another program's window as its transient, while it has no owner of
// its own; none lets it go.
base::Result<void> set_foreign_owner(WindowHandle window, std::optional<ForeignWindow> owner);

// Asks the desktop to draw the user's eye to the window (the taskbar entry flashes, or the
// window manager marks it), until the window is activated.
base::Result<void> flash_window(WindowHandle window);
// The desktop's alert sound.
void message_beep();

// Dots per inch of the window's display (96 when nothing says otherwise).
uint32_t dpi_for_window(WindowHandle window);

// What a renderer needs to draw into the native surface: the X window, its visual and
// depth; none for a message-only or headless window.
struct NativeSurface {
  uint32_t x_window = 0;
  uint32_t visual_id = 0;
  uint8_t depth = 0;
};
std::optional<NativeSurface> native_surface(WindowHandle window);

}  // namespace host::win

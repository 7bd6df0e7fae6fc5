#pragma once

#include <cstdint>

#include "host/win/input_method.h"
#include "host/win/types.h"
#include "host/win/window.h"

// Turns what the window system (or a test) reports into the layer's messages and state.
// Callable from any thread: work that belongs to a window runs on the window's thread.
namespace host::win::detail {

struct WindowRecord;

enum class PointerKind : uint8_t { move, press, release, wheel, horizontal_wheel, enter, leave };

// Buttons in X's numbering: 1 left, 2 middle, 3 right, 8 back, 9 forward.
struct PointerEvent {
  WindowHandle window{};
  PointerKind kind = PointerKind::move;
  Point client{};
  Point screen{};
  uint8_t button = 0;
  int wheel_delta = 0;  // one notch is 120, positive away from the user or to the right
  uint32_t time_ms = 0;
};
void deliver_pointer(const PointerEvent& event);
// A press or release of a button in X's numbering at the event's place; buttons 4 to 7 are
// the wheel's notches (presses only).
void deliver_button(PointerEvent at, uint32_t button, bool press);

// As the window's thread takes a pointer move, press or release from its queue: asks the
// window where the pointer is (nc_hit_test), lets it choose the cursor for a move, and turns
// the message into its non-client form (hit code in wparam, screen point in lparam) when the
// pointer is over the window's own frame: an application-drawn title bar or border. A window
// holding the capture gets the message as it is.
Message hit_test_pointer_message(const Message& message);

// A key press or release by keycode. `track_keymap_state` is set when nobody else keeps
// the keymap's state (headless); X11 reports it separately.
void deliver_key(WindowHandle window, uint32_t keycode, bool press, uint32_t time_ms, bool track_keymap_state);

void deliver_focus(WindowHandle window, bool focused);
// The input method changed the window's composition or committed text (ime_update on the
// window's thread).
void deliver_ime_update(WindowHandle window, ImeUpdate update);
void deliver_close(WindowHandle window);
void deliver_expose(WindowHandle window);
// The window system moved or resized the window (client area, screen coordinates).
void deliver_geometry(WindowHandle window, Rect bounds);
void deliver_window_state(WindowHandle window, bool minimized, bool maximized);
// Moves or sizes the window with the pointer until the left button is released (no window
// manager does it). On the window's thread.
void track_move_resize(WindowRecord& record, MoveResizeEdge edge, Point screen);

// The desktop's dots per inch changed: every top-level window receives dpi_changed with its
// bounds scaled around their origin as the suggested rectangle.
void deliver_dpi_change(uint32_t old_dpi, uint32_t new_dpi);
// Sent to every top-level window of every thread.
void broadcast(uint32_t message, uint64_t wparam, int64_t lparam);

}  // namespace host::win::detail

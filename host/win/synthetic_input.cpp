#include "host/win/synthetic_input.h"

#include "host/win/backend.h"
#include "host/win/input_translator.h"
#include "host/win/keyboard.h"
#include "host/win/thread_queue.h"
#include "host/win/window_registry.h"
#include "host/win/xkb_keyboard.h"

namespace host::win {
namespace {

base::Result<Rect> bounds_of(WindowHandle window) {
  auto record = detail::find_window(window);
  if (!record || record->destroying) return base::Error("invalid window handle");
  return record->get_bounds();
}

uint8_t x_button(MouseButton button) {
  switch (button) {
    case MouseButton::left: return 1;
    case MouseButton::middle: return 2;
    case MouseButton::right: return 3;
    case MouseButton::back: return 8;
    case MouseButton::forward: return 9;
  }
  return 0;
}

base::Result<void> pointer(WindowHandle window, detail::PointerKind kind, Point client, uint8_t button = 0,
                           int wheel_delta = 0) {
  Rect bounds = TRY(bounds_of(window));
  detail::deliver_pointer(detail::PointerEvent{.window = window,
                                               .kind = kind,
                                               .client = client,
                                               .screen = {bounds.x + client.x, bounds.y + client.y},
                                               .button = button,
                                               .wheel_delta = wheel_delta,
                                               .time_ms = detail::now_ms()});
  return {};
}

}  // namespace

base::Result<void> inject_mouse_move(WindowHandle window, Point client) {
  return pointer(window, detail::PointerKind::move, client);
}

base::Result<void> inject_mouse_button(WindowHandle window, MouseButton button, bool down, Point client) {
  return pointer(window, down ? detail::PointerKind::press : detail::PointerKind::release, client, x_button(button));
}

base::Result<void> inject_wheel(WindowHandle window, int delta, bool horizontal, Point client) {
  return pointer(window, horizontal ? detail::PointerKind::horizontal_wheel : detail::PointerKind::wheel, client, 0,
                 delta);
}

base::Result<void> inject_mouse_leave(WindowHandle window) {
  return pointer(window, detail::PointerKind::leave, Point{-1, -1});
}

base::Result<void> inject_key(WindowHandle window, uint32_t virtual_key, bool down) {
  TRY(bounds_of(window));
  uint32_t keycode;
  {
    auto lock = detail::lock_keyboard();
    auto* keyboard = detail::keyboard_locked();
    if (!keyboard) return base::Error("no keymap is available");
    keycode = keyboard->keycode_for(virtual_key);
  }
  if (!keycode) return base::Error("the layout has no key for this virtual key");
  // Under X11 the server keeps the keymap's state; headless, nobody else does.
  bool track_state = detail::backend()->kind() == WindowSystem::headless;
  detail::deliver_key(window, keycode, down, detail::now_ms(), track_state);
  return {};
}

base::Result<void> inject_focus(WindowHandle window, bool focused) {
  TRY(bounds_of(window));
  detail::deliver_focus(window, focused);
  return {};
}

base::Result<void> inject_close(WindowHandle window) {
  TRY(bounds_of(window));
  detail::deliver_close(window);
  return {};
}

base::Result<void> inject_geometry(WindowHandle window, Rect bounds) {
  TRY(bounds_of(window));
  detail::deliver_geometry(window, bounds);
  return {};
}

}  // namespace host::win

#include "host/win/window_activation.h"

#include <atomic>
#include <mutex>

#include "host/win/backend.h"
#include "host/win/cursor.h"
#include "host/win/messages.h"
#include "host/win/window.h"
#include "host/win/window_registry.h"

namespace host::win {
namespace {

thread_local WindowHandle active;
thread_local WindowHandle capture;
thread_local Cursor cursor = Cursor{static_cast<uint64_t>(CursorShape::arrow) + 1};

std::mutex pointer_mutex;
Point pointer_screen;
WindowHandle pointer_window;  // under pointer_mutex

WindowHandle window_with_pointer() {
  std::lock_guard lock(pointer_mutex);
  return pointer_window;
}

void send_if_alive(WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto record = detail::find_own_window(window);
  if (record) detail::call_procedure(*record, message, wparam, lparam);
}

}  // namespace

namespace detail {

void activate_window(WindowHandle window, bool from_native) {
  if (window == active) return;
  WindowHandle previous = active;
  active = window;
  if (previous) {
    send_if_alive(previous, msg::activate, msg::inactive, static_cast<int64_t>(window.value));
    send_if_alive(previous, msg::kill_focus, window.value, 0);
  }
  if (!window || active != window) return;
  send_if_alive(window, msg::activate, msg::active, static_cast<int64_t>(previous.value));
  if (active != window) return;
  send_if_alive(window, msg::set_focus, previous.value, 0);
  auto record = find_own_window(window);
  if (!from_native && record && !record->message_only) backend()->focus(*record, false);
}

void deactivate_from_native(WindowHandle window) {
  if (active == window) activate_window(WindowHandle{}, true);
}

WindowHandle active_window_of_thread() { return active; }

void forget_window_state(WindowHandle window) {
  if (active == window) {
    send_if_alive(window, msg::activate, msg::inactive, 0);
    send_if_alive(window, msg::kill_focus, 0, 0);
    active = WindowHandle{};
  }
  if (capture == window) capture = WindowHandle{};
  std::lock_guard lock(pointer_mutex);
  if (pointer_window == window) pointer_window = WindowHandle{};
}

void note_pointer_window(WindowHandle window, Point screen) {
  std::lock_guard lock(pointer_mutex);
  pointer_window = window;
  pointer_screen = screen;
}

Point last_pointer_position() {
  std::lock_guard lock(pointer_mutex);
  return pointer_screen;
}

}  // namespace detail

WindowHandle active_window() { return active; }
WindowHandle focus_window() { return active; }

WindowHandle set_active_window(WindowHandle window) {
  WindowHandle previous = active;
  if (window && !detail::find_own_window(window)) return previous;
  detail::activate_window(window, false);
  return previous;
}

WindowHandle set_focus(WindowHandle window) { return set_active_window(window); }

bool set_foreground_window(WindowHandle window) {
  auto record = detail::find_own_window(window);
  if (!record) return false;
  detail::activate_window(window, false);
  if (!record->message_only) detail::backend()->focus(*record, true);
  return true;
}

WindowHandle set_capture(WindowHandle window) {
  WindowHandle previous = capture;
  if (detail::find_own_window(window)) capture = window;
  return previous;
}

void release_capture() { capture = WindowHandle{}; }
WindowHandle capture_window() { return capture; }

Cursor load_cursor(CursorShape shape) { return Cursor{static_cast<uint64_t>(shape) + 1}; }

Cursor set_cursor(Cursor next) {
  Cursor previous = cursor;
  cursor = next;
  if (auto record = detail::find_own_window(window_with_pointer()); record && !record->message_only)
    detail::backend()->show_cursor(*record, next);
  return previous;
}

Cursor current_cursor() { return cursor; }

}  // namespace host::win

#include "host/win/input_translator.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "host/win/keyboard.h"
#include "host/win/messages.h"
#include "host/win/window.h"
#include "host/win/window_activation.h"
#include "host/win/window_registry.h"
#include "host/win/xkb_keyboard.h"

namespace host::win::detail {
namespace {

std::atomic<uint64_t> buttons_down{0};  // mk_* bits of the mouse buttons

// A move or size the layer runs itself, following the pointer.
struct MoveResize {
  WindowHandle window;
  MoveResizeEdge edge;
  Point start;        // the pointer, screen coordinates
  Rect start_bounds;  // the window's client area then
};
std::mutex move_resize_mutex;
std::optional<MoveResize> move_resize;

Rect dragged_bounds(const MoveResize& m, Point now) {
  int32_t dx = now.x - m.start.x, dy = now.y - m.start.y;
  Rect b = m.start_bounds;
  auto grow_left = [&] { b.x += std::min(dx, b.width - 1); b.width = std::max(b.width - dx, 1); };
  auto grow_top = [&] { b.y += std::min(dy, b.height - 1); b.height = std::max(b.height - dy, 1); };
  auto grow_right = [&] { b.width = std::max(b.width + dx, 1); };
  auto grow_bottom = [&] { b.height = std::max(b.height + dy, 1); };
  switch (m.edge) {
    case MoveResizeEdge::move: b.x += dx; b.y += dy; break;
    case MoveResizeEdge::top_left: grow_left(); grow_top(); break;
    case MoveResizeEdge::top: grow_top(); break;
    case MoveResizeEdge::top_right: grow_right(); grow_top(); break;
    case MoveResizeEdge::right: grow_right(); break;
    case MoveResizeEdge::bottom_right: grow_right(); grow_bottom(); break;
    case MoveResizeEdge::bottom: grow_bottom(); break;
    case MoveResizeEdge::bottom_left: grow_left(); grow_bottom(); break;
    case MoveResizeEdge::left: grow_left(); break;
  }
  return b;
}

// Follows the pointer during a move or size; true when the event belonged to it.
bool follow_move_resize(const PointerEvent& e) {
  std::optional<MoveResize> running;
  {
    std::lock_guard lock(move_resize_mutex);
    if (!move_resize || (e.kind != PointerKind::move && e.kind != PointerKind::release)) return false;
    running = move_resize;
    if (e.kind == PointerKind::release && e.button == 1) move_resize.reset();
  }
  auto record = find_window(running->window);
  if (!record) return true;
  Rect next = dragged_bounds(*running, e.screen);
  bool ended = e.kind == PointerKind::release && e.button == 1;
  WindowHandle window = running->window;
  run_on_window_thread(*record, [window, next, ended] {
    auto own = find_own_window(window);
    if (!own || own->destroying) return;
    (void)set_window_pos(window, ZOrder::unchanged, next, {.no_activate = true});
    if (ended) call_procedure(*own, msg::exit_size_move, 0, 0);
  });
  return true;
}

uint64_t button_bit(uint8_t button) {
  switch (button) {
    case 1: return msg::mk_left;
    case 2: return msg::mk_middle;
    case 3: return msg::mk_right;
    case 8: return msg::mk_x_back;
    case 9: return msg::mk_x_forward;
    default: return 0;
  }
}

uint64_t mouse_key_flags() {
  uint64_t flags = buttons_down.load();
  if (key_down(vk::shift)) flags |= msg::mk_shift;
  if (key_down(vk::control)) flags |= msg::mk_control;
  return flags;
}

// The message of a button press or release, with the x-button number in the high word.
std::optional<std::pair<uint32_t, uint64_t>> button_message(uint8_t button, bool press) {
  switch (button) {
    case 1: return std::pair{press ? msg::left_button_down : msg::left_button_up, uint64_t{0}};
    case 2: return std::pair{press ? msg::middle_button_down : msg::middle_button_up, uint64_t{0}};
    case 3: return std::pair{press ? msg::right_button_down : msg::right_button_up, uint64_t{0}};
    case 8: return std::pair{press ? msg::x_button_down : msg::x_button_up, msg::x_button_back << 16};
    case 9: return std::pair{press ? msg::x_button_down : msg::x_button_up, msg::x_button_forward << 16};
    default: return std::nullopt;
  }
}

Message input_message(const PointerEvent& e, uint32_t message, uint64_t wparam, int64_t lparam) {
  return Message{.window = e.window, .message = message, .wparam = wparam, .lparam = lparam, .time_ms = e.time_ms};
}

std::optional<uint32_t> non_client_message(uint32_t message) {
  switch (message) {
    case msg::mouse_move: return msg::nc_mouse_move;
    case msg::left_button_down: return msg::nc_left_button_down;
    case msg::left_button_up: return msg::nc_left_button_up;
    case msg::right_button_down: return msg::nc_right_button_down;
    case msg::right_button_up: return msg::nc_right_button_up;
    case msg::middle_button_down: return msg::nc_middle_button_down;
    case msg::middle_button_up: return msg::nc_middle_button_up;
    default: return std::nullopt;
  }
}

void activate_on_click(const WindowRecord& record) {
  if (record.get_ex_style() & ex_style::no_activate) return;
  WindowHandle window = record.handle;
  run_on_window_thread(record, [window] {
    if (auto own = find_own_window(window); own && own->visible && !own->destroying) activate_window(window, false);
  });
}

void toggle_lock_keys(XkbKeyboard& keyboard) {
  set_key_toggled(vk::capital, keyboard.caps_lock_on());
  set_key_toggled(vk::numlock, keyboard.num_lock_on());
}

}  // namespace

void track_move_resize(WindowRecord& record, MoveResizeEdge edge, Point screen) {
  {
    std::lock_guard lock(move_resize_mutex);
    move_resize = MoveResize{record.handle, edge, screen, record.get_bounds()};
  }
  call_procedure(record, msg::enter_size_move, 0, 0);
}

void deliver_pointer(const PointerEvent& e) {
  // A released button is up whoever takes the release: a move or size that swallows it, or
  // a window gone or disabled since the press, must not leave it held for every later message.
  if (e.kind == PointerKind::release) buttons_down &= ~button_bit(e.button);
  if (follow_move_resize(e)) return;
  auto record = find_window(e.window);
  if (!record || record->destroying) return;
  if (e.kind == PointerKind::leave) {
    note_pointer_window(WindowHandle{}, e.screen);
    if (record->track_leave.exchange(false)) deliver_input(*record, input_message(e, msg::mouse_leave, 0, 0));
    return;
  }
  note_pointer_window(e.window, e.screen);
  if (!record->enabled) return;
  int64_t client = msg::pack_point(e.client.x, e.client.y);
  switch (e.kind) {
    case PointerKind::enter:
    case PointerKind::move:
      deliver_input(*record, input_message(e, msg::mouse_move, mouse_key_flags(), client));
      break;
    case PointerKind::press:
    case PointerKind::release: {
      bool press = e.kind == PointerKind::press;
      auto message = button_message(e.button, press);
      if (!message) return;
      if (press) {
        buttons_down |= button_bit(e.button);
        activate_on_click(*record);
      }
      deliver_input(*record, input_message(e, message->first, message->second | mouse_key_flags(), client));
      break;
    }
    case PointerKind::wheel:
    case PointerKind::horizontal_wheel: {
      uint32_t message = e.kind == PointerKind::wheel ? msg::mouse_wheel : msg::mouse_hwheel;
      uint64_t wparam = (uint64_t{static_cast<uint16_t>(e.wheel_delta)} << 16) | mouse_key_flags();
      deliver_input(*record, input_message(e, message, wparam, msg::pack_point(e.screen.x, e.screen.y)));
      break;
    }
    case PointerKind::leave:
      break;
  }
}

void deliver_button(PointerEvent at, uint32_t button, bool press) {
  switch (button) {
    case 4:
    case 5:
      if (!press) return;
      at.kind = PointerKind::wheel;
      at.wheel_delta = button == 4 ? msg::wheel_notch : -msg::wheel_notch;
      break;
    case 6:
    case 7:
      if (!press) return;
      at.kind = PointerKind::horizontal_wheel;
      at.wheel_delta = button == 7 ? msg::wheel_notch : -msg::wheel_notch;
      break;
    default:
      at.kind = press ? PointerKind::press : PointerKind::release;
      at.button = static_cast<uint8_t>(button);
  }
  deliver_pointer(at);
}

Message hit_test_pointer_message(const Message& m) {
  auto non_client = non_client_message(m.message);
  if (!non_client || capture_window() == m.window) return m;
  auto record = find_own_window(m.window);
  if (!record || record->destroying || record->message_only) return m;
  Point client = msg::unpack_point(m.lparam);
  Rect bounds = record->get_bounds();
  int64_t screen = msg::pack_point(bounds.x + client.x, bounds.y + client.y);
  int64_t hit = call_procedure(*record, msg::nc_hit_test, 0, screen);
  if (m.message == msg::mouse_move)
    call_procedure(*record, msg::set_cursor, m.window.value, (hit & 0xFFFF) | (int64_t{msg::mouse_move} << 16));
  if (hit == msg::hit_client) return m;
  Message out = m;
  out.message = *non_client;
  out.wparam = static_cast<uint64_t>(hit);
  out.lparam = screen;
  return out;
}

void deliver_key(WindowHandle window, uint32_t keycode, bool press, uint32_t time_ms, bool track_keymap_state) {
  uint32_t virtual_key = 0;
  uint32_t sided = 0;
  std::u16string text;
  {
    auto lock = lock_keyboard();
    XkbKeyboard* keyboard = keyboard_locked();
    if (!keyboard) return;
    virtual_key = keyboard->virtual_key(keycode);
    sided = keyboard->sided_virtual_key(keycode);
    if (press) text = keyboard->text(keycode);
    if (track_keymap_state) keyboard->update_key(keycode, press);
    toggle_lock_keys(*keyboard);
  }
  if (!virtual_key) return;
  bool was_down = key_down(virtual_key);
  set_key_down(virtual_key, press);
  if (sided) set_key_down(sided, press);

  auto record = find_window(window);
  if (!record || record->destroying || !record->enabled) return;
  bool alt = key_down(vk::menu) || (!press && virtual_key == vk::menu);
  bool system = (alt && !key_down(vk::control)) || virtual_key == vk::f10;
  uint32_t message = press ? (system ? msg::sys_key_down : msg::key_down) : (system ? msg::sys_key_up : msg::key_up);
  Message m{.window = window,
            .message = message,
            .wparam = virtual_key,
            .lparam = msg::key_lparam(keycode >= 8 ? keycode - 8 : 0, press ? was_down : true, !press),
            .time_ms = time_ms};
  for (char16_t unit : text) {
    if (m.text_length == m.text.size()) break;
    m.text[m.text_length++] = unit;
  }
  deliver_input(*record, m);
}

void deliver_focus(WindowHandle window, bool focused) {
  auto record = find_window(window);
  if (!record) return;
  run_on_window_thread(*record, [window, focused] {
    if (!find_own_window(window)) return;
    if (focused) activate_window(window, true);
    else deactivate_from_native(window);
  });
}

void deliver_ime_update(WindowHandle window, ImeUpdate update) {
  auto record = find_window(window);
  if (!record) return;
  run_on_window_thread(*record, [window, update = std::move(update)] {
    if (find_own_window(window)) (void)ime_update(window, update);
  });
}

void deliver_close(WindowHandle window) {
  auto record = find_window(window);
  if (!record) return;
  run_on_window_thread(*record, [window] {
    if (auto own = find_own_window(window); own && !own->destroying) call_procedure(*own, msg::close, 0, 0);
  });
}

void deliver_expose(WindowHandle window) { (void)invalidate(window); }

void deliver_geometry(WindowHandle window, Rect bounds) {
  auto record = find_window(window);
  if (!record) return;
  run_on_window_thread(*record, [window, bounds] {
    if (auto own = find_own_window(window); own && !own->destroying) note_native_bounds(*own, bounds);
  });
}

void deliver_window_state(WindowHandle window, bool minimized, bool maximized) {
  auto record = find_window(window);
  if (!record) return;
  run_on_window_thread(*record, [window, minimized, maximized] {
    if (auto own = find_own_window(window); own && !own->destroying) note_native_state(*own, minimized, maximized);
  });
}

void deliver_dpi_change(uint32_t old_dpi, uint32_t new_dpi) {
  if (old_dpi == 0 || old_dpi == new_dpi) return;
  for (auto& record : all_windows()) {
    if (!record->top_level() || record->destroying) continue;
    WindowHandle window = record->handle;
    run_on_window_thread(*record, [window, old_dpi, new_dpi] {
      auto own = find_own_window(window);
      if (!own || own->destroying) return;
      Rect b = own->get_bounds();
      auto scaled = [&](int32_t v) {
        return static_cast<int32_t>((int64_t{v} * new_dpi + old_dpi / 2) / old_dpi);
      };
      Rect suggested{b.x, b.y, scaled(b.width), scaled(b.height)};
      call_procedure(*own, msg::dpi_changed, (uint64_t{new_dpi} << 16) | new_dpi,
                     static_cast<int64_t>(reinterpret_cast<intptr_t>(&suggested)));
    });
  }
}

void broadcast(uint32_t message, uint64_t wparam, int64_t lparam) {
  for (auto& record : all_windows()) {
    if (!record->top_level() || record->destroying) continue;
    WindowHandle window = record->handle;
    run_on_window_thread(*record, [window, message, wparam, lparam] {
      if (auto own = find_own_window(window); own && !own->destroying) call_procedure(*own, message, wparam, lparam);
    });
  }
}

}  // namespace host::win::detail

#include "framework_windows/mouse_events.h"

#include <cstdlib>

#include "base/log.h"
#include "base/log_failure.h"
#include "framework_windows/events.h"
#include "framework_windows/log_targets.h"
#include "host/win/cursor.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/window.h"

namespace brix_windows {

namespace {

namespace win = host::win;
namespace msg = host::win::msg;

// The desktop's sizing border and its padding at 96 dots per inch, device pixels.
constexpr int32_t kFrameThickness = 4;
constexpr int32_t kPaddedBorder = 4;

using brix::MouseButton;

brix::Point<brix::Pixels> logical(const NativeWindowState& state, win::Point p) {
  return {brix::Pixels(static_cast<float>(p.x) / state.scale_factor),
          brix::Pixels(static_cast<float>(p.y) / state.scale_factor)};
}

// A screen point in client coordinates; the unconverted point when that fails.
win::Point client_point(const NativeWindowState& state, int64_t lparam) {
  win::Point screen = msg::unpack_point(lparam);
  std::optional<win::Point> client = win::screen_to_client(state.hwnd, screen);
  if (!client) {
    LOG_ERROR(kEventsLog, "unable to convert the screen point {},{} of window {}", screen.x, screen.y,
              state.hwnd.value);
    return screen;
  }
  return *client;
}

// The callback's answer as a client message result: 1 lets the default processing have it.
int64_t client_result(const std::optional<brix::DispatchEventResult>& answer) {
  return !answer || answer->propagate ? 1 : 0;
}

bool consumed(const std::optional<brix::DispatchEventResult>& answer) { return answer && !answer->propagate; }

void track_hover(NativeWindowState& state) {
  if (state.hovered) return;
  state.hovered = true;
  if (auto tracked = win::track_mouse_leave(state.hwnd); !tracked.ok()) {
    LOG_ERROR(kEventsLog, "unable to track the mouse leaving window {}: {}", state.hwnd.value,
              tracked.error().to_string());
  }
  state.callbacks.hover_status_change.call(true);
}

void show_cursor(NativeWindowState& state) {
  if (state.cursor_visible->exchange(true)) return;
  win::set_cursor(state.current_cursor.value_or(win::Cursor{}));
}

std::optional<MouseButton> pressed_button(uint64_t flags) {
  if (flags & msg::mk_left) return MouseButton::Left;
  if (flags & msg::mk_right) return MouseButton::Right;
  if (flags & msg::mk_middle) return MouseButton::Middle;
  if (flags & msg::mk_x_back) return MouseButton::Back;
  if (flags & msg::mk_x_forward) return MouseButton::Forward;
  return std::nullopt;
}

// The button of a client or non-client button message; none for an unknown extra button.
std::optional<MouseButton> message_button(uint32_t message, uint64_t wparam) {
  switch (message) {
    case msg::left_button_down:
    case msg::left_button_up:
    case msg::nc_left_button_down:
    case msg::nc_left_button_double_click:
    case msg::nc_left_button_up:
      return MouseButton::Left;
    case msg::right_button_down:
    case msg::right_button_up:
    case msg::nc_right_button_down:
    case msg::nc_right_button_up:
      return MouseButton::Right;
    case msg::middle_button_down:
    case msg::middle_button_up:
    case msg::nc_middle_button_down:
    case msg::nc_middle_button_up:
      return MouseButton::Middle;
    default:
      break;
  }
  switch (msg::high_word(wparam)) {
    case msg::x_button_back:
      return MouseButton::Back;
    case msg::x_button_forward:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

int64_t on_mouse_move(NativeWindowState& state, uint64_t wparam, int64_t lparam) {
  track_hover(state);
  show_cursor(state);
  brix::Point<brix::Pixels> position = logical(state, msg::unpack_point(lparam));
  std::optional<MouseButton> button = pressed_button(wparam);
  if (!button && state.last_mouse_position == position) return 1;
  state.last_mouse_position = position;
  if (!state.callbacks.input.is_set()) return 1;
  return client_result(send_input_event(state, brix::MouseMoveEvent{position, button, current_modifiers()}));
}

std::optional<int64_t> on_nc_mouse_move(NativeWindowState& state, int64_t lparam) {
  track_hover(state);
  show_cursor(state);
  if (!state.callbacks.input.is_set()) return std::nullopt;
  brix::Point<brix::Pixels> position = logical(state, client_point(state, lparam));
  if (consumed(send_input_event(state, brix::MouseMoveEvent{position, std::nullopt, current_modifiers()}))) return 0;
  return std::nullopt;
}

int64_t on_mouse_leave(NativeWindowState& state) {
  state.hovered = false;
  state.cursor_visible->store(true);
  state.callbacks.hover_status_change.call(false);
  return 0;
}

int64_t on_button_down(NativeWindowState& state, MouseButton button, int64_t lparam) {
  win::set_capture(state.hwnd);
  if (!state.callbacks.input.is_set()) return 1;
  win::Point physical = msg::unpack_point(lparam);
  uint64_t count = register_click(state.click_counter, button, physical);
  return client_result(
      send_input_event(state, brix::MouseDownEvent{button, logical(state, physical), current_modifiers(), count}));
}

int64_t on_button_up(NativeWindowState& state, MouseButton button, int64_t lparam) {
  win::release_capture();
  if (!state.callbacks.input.is_set()) return 1;
  brix::Point<brix::Pixels> position = logical(state, msg::unpack_point(lparam));
  return client_result(send_input_event(
      state, brix::MouseUpEvent{button, position, current_modifiers(), state.click_counter.click_count}));
}

int64_t on_wheel(NativeWindowState& state, uint64_t wparam, int64_t lparam, bool horizontal) {
  auto delta = static_cast<int16_t>(msg::high_word(wparam));
  brix::Modifiers modifiers = current_modifiers();
  if (!state.callbacks.input.is_set()) return 1;
  brix::ScrollDelta amount;
  if (horizontal) {
    // The negation is the 16-bit one: -32768 stays as it is.
    auto negated = static_cast<int16_t>(-delta);
    amount = brix::ScrollLines{static_cast<float>(state.wheel_settings.scroll_chars * (negated / 120.0)), 0};
  } else {
    uint32_t setting = modifiers.shift ? state.wheel_settings.scroll_chars : state.wheel_settings.scroll_lines;
    auto lines = static_cast<float>(setting * (delta / 120.0));
    amount = modifiers.shift ? brix::ScrollLines{lines, 0} : brix::ScrollLines{0, lines};
  }
  brix::Point<brix::Pixels> position = logical(state, client_point(state, lparam));
  if (horizontal) modifiers = current_modifiers();
  return client_result(
      send_input_event(state, brix::ScrollWheelEvent{position, amount, modifiers, brix::TouchPhase::Moved}));
}

// The hit-test code of what the framework says lies under the pointer; none for its content.
std::optional<int64_t> window_control_hit(NativeWindowState& state) {
  std::optional<std::optional<brix::WindowControlArea>> answer = state.callbacks.hit_test_window_control.call();
  if (!answer || !*answer) return std::nullopt;
  int64_t movable = state.is_movable ? msg::hit_caption : msg::hit_nowhere;
  switch (**answer) {
    case brix::WindowControlArea::Drag:
      if (state.is_movable) return msg::hit_caption;
      return std::nullopt;
    case brix::WindowControlArea::Close:
      return msg::hit_close;
    case brix::WindowControlArea::Max:
      return state.is_resizable ? msg::hit_max_button : movable;
    case brix::WindowControlArea::Min:
      return state.is_minimizable ? msg::hit_min_button : movable;
  }
  return std::nullopt;
}

std::optional<int64_t> on_hit_test(NativeWindowState& state, int64_t lparam) {
  if (state.fullscreen_restore) return std::nullopt;
  std::optional<int64_t> control = window_control_hit(state);
  if (!state.hide_title_bar) return control;
  // Without a title bar the desktop's frame has no top border: the top band sizes the window.
  uint32_t dpi = win::dpi_for_window(state.hwnd);
  auto scaled = [dpi](int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * dpi / 96); };
  int32_t frame = scaled(kFrameThickness);
  int32_t pad = scaled(kPaddedBorder);
  win::Point p = client_point(state, lparam);
  if (!state.is_resizable || win::is_zoomed(state.hwnd) || p.y < 0 || p.y > frame + pad) return control;
  if (p.x < 1) return msg::hit_top_left;
  std::optional<win::Rect> rect = win::window_rect(state.hwnd);
  if (!rect) LOG_ERROR(kEventsLog, "unable to read the rectangle of window {}", state.hwnd.value);
  int32_t width = rect ? rect->width : 0;
  return p.x < (width - 1) - 2 * (pad + frame) ? msg::hit_top : msg::hit_top_right;
}

std::optional<int64_t> on_nc_button_down(NativeWindowState& state, MouseButton button, uint64_t wparam,
                                         int64_t lparam) {
  if (state.callbacks.input.is_set()) {
    win::Point client = client_point(state, lparam);
    uint64_t count = register_click(state.click_counter, button, client);
    if (consumed(send_input_event(state,
                                  brix::MouseDownEvent{button, logical(state, client), current_modifiers(), count}))) {
      return 0;
    }
  }
  auto code = static_cast<int64_t>(wparam);
  bool caption_button = code == msg::hit_min_button || code == msg::hit_max_button || code == msg::hit_close;
  if (button != MouseButton::Left || !caption_button) return std::nullopt;
  // Holding the press keeps the desktop from running its own caption-button tracking.
  state.pressed_caption_button = code;
  return 0;
}

std::optional<int64_t> on_nc_button_up(NativeWindowState& state, MouseButton button, uint64_t wparam, int64_t lparam) {
  if (state.callbacks.input.is_set()) {
    brix::Point<brix::Pixels> position = logical(state, client_point(state, lparam));
    if (consumed(send_input_event(state, brix::MouseUpEvent{button, position, current_modifiers(), 1}))) return 0;
  }
  std::optional<int64_t> pressed = std::exchange(state.pressed_caption_button, std::nullopt);
  auto code = static_cast<int64_t>(wparam);
  if (button != MouseButton::Left || pressed != code) return std::nullopt;
  if (code == msg::hit_close) {
    base::log_failure(kEventsLog, fmt::format("unable to ask to close window {}", state.hwnd.value),
                      win::post_message(state.hwnd, msg::close, 0, 0));
  } else if (code == msg::hit_max_button && state.is_resizable) {
    bool restore = !state.fullscreen_restore && win::is_zoomed(state.hwnd);
    win::show_window(state.hwnd, restore ? win::ShowCommand::show_normal : win::ShowCommand::show_maximized);
  } else if (code == msg::hit_min_button && state.is_minimizable) {
    win::show_window(state.hwnd, win::ShowCommand::minimize);
  }
  return 0;
}

std::optional<int64_t> on_set_cursor(NativeWindowState& state, int64_t lparam) {
  int64_t code = msg::low_word(static_cast<uint64_t>(lparam));
  bool border = code >= msg::hit_left && code <= msg::hit_bottom_right;
  if (border || !win::is_window_enabled(state.hwnd)) return std::nullopt;
  bool show = state.cursor_visible->load() && state.current_cursor;
  win::set_cursor(show ? *state.current_cursor : win::Cursor{});
  return 0;
}

}  // namespace

uint64_t register_click(ClickCounter& counter, MouseButton button, win::Point position) {
  auto now = std::chrono::steady_clock::now();
  auto elapsed = now > counter.last_click ? now - counter.last_click : std::chrono::steady_clock::duration::zero();
  bool series = static_cast<uint8_t>(button) == counter.last_button && elapsed < counter.double_click_interval &&
                std::abs(position.x - counter.last_position.x) <= counter.double_click_width &&
                std::abs(position.y - counter.last_position.y) <= counter.double_click_height;
  counter.click_count = series ? counter.click_count + 1 : 1;
  counter.last_click = now;
  counter.last_position = position;
  counter.last_button = static_cast<uint8_t>(button);
  return counter.click_count;
}

std::optional<int64_t> handle_mouse_message(NativeWindowState& state, uint32_t message, uint64_t wparam,
                                            int64_t lparam) {
  switch (message) {
    case msg::mouse_move:
      return on_mouse_move(state, wparam, lparam);
    case msg::nc_mouse_move:
      return on_nc_mouse_move(state, lparam);
    case msg::mouse_leave:
    case msg::nc_mouse_leave:
      return on_mouse_leave(state);
    case msg::left_button_down:
    case msg::right_button_down:
    case msg::middle_button_down:
    case msg::x_button_down:
      if (auto button = message_button(message, wparam)) return on_button_down(state, *button, lparam);
      return 1;
    case msg::left_button_up:
    case msg::right_button_up:
    case msg::middle_button_up:
    case msg::x_button_up:
      if (auto button = message_button(message, wparam)) return on_button_up(state, *button, lparam);
      return 1;
    case msg::mouse_wheel:
      return on_wheel(state, wparam, lparam, false);
    case msg::mouse_hwheel:
      return on_wheel(state, wparam, lparam, true);
    case msg::nc_left_button_down:
    case msg::nc_left_button_double_click:
    case msg::nc_right_button_down:
    case msg::nc_middle_button_down:
      return on_nc_button_down(state, *message_button(message, wparam), wparam, lparam);
    case msg::nc_left_button_up:
    case msg::nc_right_button_up:
    case msg::nc_middle_button_up:
      return on_nc_button_up(state, *message_button(message, wparam), wparam, lparam);
    case msg::nc_hit_test:
      return on_hit_test(state, lparam);
    case msg::set_cursor:
      return on_set_cursor(state, lparam);
    default:
      return std::nullopt;
  }
}

}  // namespace brix_windows

#include "framework_windows/events.h"

#include <string_view>

#include "base/log.h"
#include "base/numeric.h"
#include "framework_windows/direct_manipulation.h"
#include "framework_windows/fast/device_recovery.h"
#include "framework_windows/frame_thread.h"
#include "framework_windows/ime_events.h"
#include "framework_windows/keyboard_events.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/mouse_events.h"
#include "framework_windows/platform_window.h"
#include "framework_windows/touch_events.h"
#include "framework_windows/window.h"
#include "framework_windows/window_creation_context.h"
#include "host/a11y/atspi/bridge.h"
#include "host/win/drop_target.h"
#include "host/win/keyboard.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/monitors.h"

namespace brix_windows {

namespace {

namespace win = host::win;
namespace msg = host::win::msg;

constexpr std::chrono::milliseconds kModalLoopPeriod{10};

using StatePtr = std::shared_ptr<NativeWindowState>;

// What the window's user data points to: it never keeps the state alive.
struct StateBox {
  std::weak_ptr<NativeWindowState> state;
};

StateBox* box_of(win::WindowHandle window) { return reinterpret_cast<StateBox*>(win::user_data(window)); }

// A handler's answer: handled (0), or not (the default processing).
using Handled = bool;

int64_t default_proc(win::WindowHandle w, uint32_t m, uint64_t wp, int64_t lp) {
  return win::default_window_proc(w, m, wp, lp);
}

// Builds the state while the window is being created; 0 refuses the window.
int64_t on_nc_create(win::WindowHandle hwnd, uint64_t wparam, int64_t lparam) {
  const auto* create = reinterpret_cast<const win::CreateInfo*>(lparam);
  auto* context = static_cast<NativeWindowCreationContext*>(create->create_param);
  const WindowCreationInfo& info = *context->info;
  float scale = static_cast<float>(win::dpi_for_window(hwnd)) / 96.0f;

  std::unique_ptr<WindowRenderer> renderer;
  if (info.make_renderer) {
    base::Result<std::unique_ptr<WindowRenderer>> made = info.make_renderer(hwnd);
    if (!made.ok()) {
      context->result = std::move(made).error().context("Creating DirectX renderer");
      return 0;
    }
    renderer = std::move(made).take();
  }
  auto state = std::make_shared<NativeWindowState>(hwnd, *context->display);
  state->renderer = std::move(renderer);
  state->click_counter.last_click = std::chrono::steady_clock::now();
  state->frame_request_handle = std::make_shared<WindowFrameRequest>(info.frame_thread);
  state->frame_thread = info.frame_thread;
  state->direct_manipulation = std::make_unique<DirectManipulationHandler>(hwnd, scale, state->frame_request_handle);
  state->scale_factor = scale;
  win::Rect b = create->request->bounds;
  state->bounds = {{brix::Pixels(b.x / scale), brix::Pixels(b.y / scale)},
                   {brix::Pixels(b.width / scale), brix::Pixels(b.height / scale)}};
  state->restore_bounds = state->bounds;
  state->handle_record = std::make_shared<WindowHandleRecord>(hwnd);
  state->modal_owner = context->modal_owner;
  state->current_cursor = info.current_cursor;
  state->cursor_visible = info.cursor_visible;
  state->device_recovery_flag = info.device_recovery_flag;
  state->devices_handoff = info.devices_handoff;
  state->min_content_size = context->min_size;
  state->appearance = context->appearance;
  state->framework_handle = context->framework_handle;
  state->main_thread = info.main_thread;
  state->dialogs = info.dialogs ? info.dialogs : desktop_dialogs();
  state->platform_validation_number = info.validation_number;
  state->platform_hwnd = info.platform_window;
  state->run_main_thread_tasks = info.run_main_thread_tasks;
  state->hide_title_bar = context->hide_title_bar;
  state->is_movable = context->is_movable;
  state->is_resizable = context->is_resizable;
  state->is_minimizable = context->is_minimizable;
  if (context->transparent) state->backdrop = BackdropKind::Transparent;

  win::set_user_data(hwnd, reinterpret_cast<uintptr_t>(std::make_unique<StateBox>(StateBox{state}).release()));
  context->result = std::move(state);
  return default_proc(hwnd, msg::nc_create, wparam, lparam);
}

int64_t on_create(const StatePtr& state, uint64_t wparam, int64_t lparam) {
  if (!state->hide_title_bar) return default_proc(state->hwnd, msg::create, wparam, lparam);
  // The application draws the title bar: the desktop draws no frame around the window.
  if (auto drawn = win::set_app_drawn_frame(state->hwnd, true); !drawn.ok()) {
    LOG_ERROR(kEventsLog, "unable to refresh the window frame: {}", drawn.error().to_string());
  }
  return 0;
}

void emit_resize(const StatePtr& state, int32_t width, int32_t height, bool resize_the_renderer) {
  brix::Size<brix::Pixels> logical{brix::Pixels(width / state->scale_factor),
                                   brix::Pixels(height / state->scale_factor)};
  state->bounds.size = logical;
  if (resize_the_renderer) resize_renderer(*state, static_cast<uint32_t>(width), static_cast<uint32_t>(height), false);
  state->callbacks.resize.call(logical, state->scale_factor);
}

Handled on_move(const StatePtr& state, int64_t lparam) {
  win::Point origin = msg::unpack_point(lparam);
  float scale = state->scale_factor;
  state->bounds.origin = {brix::Pixels(origin.x / scale), brix::Pixels(origin.y / scale)};
  brix::Bounds<brix::Pixels> d = state->display.bounds();
  float cx = state->bounds.origin.x.value + state->bounds.size.width.value / 2;
  float cy = state->bounds.origin.y.value + state->bounds.size.height.value / 2;
  bool outside = cx < d.origin.x.value || cx > d.origin.x.value + d.size.width.value || cy < d.origin.y.value ||
                 cy > d.origin.y.value + d.size.height.value;
  if (outside) {
    std::optional<win::Monitor> monitor = win::monitor_from_window(state->hwnd, win::MonitorFallback::none);
    if (monitor && monitor->handle != state->display.handle()) {
      std::optional<WindowsDisplay> display = display_from_monitor(monitor->handle);
      if (!display) return false;
      state->display = std::move(*display);
      post_display_change(state);
    }
  }
  state->callbacks.moved.call();
  return true;
}

int64_t on_size(const StatePtr& state, uint64_t wparam, int64_t lparam) {
  post_visibility_check(state);
  if (wparam == msg::size_minimized) {
    state->parked_request_frame = state->callbacks.request_frame.take();
    return 0;
  }
  int32_t width = std::max<int32_t>(msg::low_word(static_cast<uint64_t>(lparam)), 1);
  int32_t height = std::max<int32_t>(msg::high_word(static_cast<uint64_t>(lparam)), 1);
  bool restored = static_cast<bool>(state->parked_request_frame);
  if (restored) state->callbacks.request_frame.set(std::exchange(state->parked_request_frame, nullptr));
  emit_resize(state, width, height, !restored);
  return 0;
}

void tell_accessibility_of_focus(NativeWindowState& state, bool active) {
  std::optional<host::a11y::QueuedEvents> events;
  if (auto adapter = state.accessibility.try_borrow_mut(); adapter && **adapter) {
    events = (**adapter)->update_window_focus_state(active);
  }
  if (events) std::move(*events).raise();
}

// An assistive tool asks for the window's root: answered once the framework has a tree. Tools'
// questions queued for the main thread are answered here too.
std::optional<int64_t> on_get_object(NativeWindowState& state, int64_t object) {
  std::optional<int64_t> answer;
  if (object == msg::object_id_root) {
    auto adapter = state.accessibility.borrow_mut();
    if (*adapter && (*adapter)->handle_root_request()) answer = 1;
  }
  if (state.accessibility_bridge) state.accessibility_bridge->serve();
  return answer;
}

void on_activate(const StatePtr& state, uint64_t wparam) {
  bool active = msg::low_word(wparam) != msg::inactive;
  tell_accessibility_of_focus(*state, active);
  if (!active) {
    state->cursor_visible->store(true);
  } else {
    state->last_modifiers.reset();
    state->last_capslock.reset();
    if (state->callbacks.input.is_set()) {
      brix::Modifiers modifiers = current_modifiers();
      state->last_modifiers = modifiers;
      bool capslock = capslock_on();
      state->last_capslock = capslock;
      send_input_event(*state, brix::ModifiersChangedEvent{modifiers, capslock});
    }
  }
  post_active_status_change(state, active);
}

Handled on_close(const StatePtr& state) {
  std::optional<bool> close = state->callbacks.should_close.call();
  return close && !*close;
}

int64_t on_destroy(const StatePtr& state) {
  state->destroyed = true;
  if (state->accessibility_bridge) state->accessibility_bridge->remove_window(state->hwnd.value);
  if (auto revoked = win::revoke_drag_drop(state->hwnd); !revoked.ok()) {
    LOG_ERROR(kEventsLog, "unable to revoke the drop target: {}", revoked.error().to_string());
  }
  auto close = state->callbacks.close.take();
  if (state->modal_owner) {
    win::enable_window(state->modal_owner, true);
    win::set_foreground_window(state->modal_owner);
  }
  if (close) close();
  close = nullptr;
  // Sent, not posted: the frame thread must stop reaching the window before its handle is
  // released, which happens as soon as this message returns.
  if (state->platform_hwnd) {
    auto sent = win::send_message(state->platform_hwnd, kWindowClosed, state->platform_validation_number,
                                  static_cast<int64_t>(state->hwnd.value));
    if (!sent.ok())
      LOG_ERROR(kEventsLog, "unable to tell the platform of the closed window: {}", sent.error().to_string());
  }
  return 0;
}

Handled on_display_change(const StatePtr& state) {
  std::optional<win::Monitor> monitor = win::monitor_from_window(state->hwnd, win::MonitorFallback::none);
  if (!monitor) {
    LOG_ERROR(kEventsLog, "No monitor detected!");
    return false;
  }
  std::optional<WindowsDisplay> display = display_from_monitor(monitor->handle);
  if (!display) return false;
  state->display = std::move(*display);
  post_display_change(state);
  return true;
}

void refresh_border_size(const StatePtr& state) {
  base::Result<BorderSize> border = window_border_size(state->hwnd);
  if (border.ok())
    state->border_size = *border;
  else
    LOG_ERROR(kEventsLog, "unable to read the window's border: {}", border.error().to_string());
}

int64_t on_dpi_changed(const StatePtr& state, uint64_t wparam, int64_t lparam) {
  bool maximized = !state->fullscreen_restore && win::is_zoomed(state->hwnd);
  state->scale_factor = static_cast<float>(msg::low_word(wparam)) / 96.0f;
  state->direct_manipulation->set_scale_factor(state->scale_factor);
  if (state->renderer) state->renderer->tile_cache().clear();
  refresh_border_size(state);
  if (maximized) {
    std::optional<win::Monitor> monitor = win::monitor_from_window(state->hwnd, win::MonitorFallback::nearest);
    if (!monitor) return 0;
    win::Rect work = monitor->work_area;
    if (auto placed = win::set_window_pos(state->hwnd, win::ZOrder::unchanged, work,
                                          {.no_activate = true, .frame_changed = true});
        !placed.ok()) {
      LOG_ERROR(kEventsLog, "unable to set maximized window position after dpi has changed: {}",
                placed.error().to_string());
    }
    emit_resize(state, work.width, work.height, true);
    return 0;
  }
  const auto* suggested = reinterpret_cast<const win::Rect*>(lparam);
  if (auto placed = win::set_window_pos(state->hwnd, win::ZOrder::unchanged, *suggested, {.no_activate = true});
      !placed.ok()) {
    LOG_ERROR(kEventsLog, "unable to set window position after dpi has changed: {}", placed.error().to_string());
  }
  return 0;
}

Handled on_min_max_info(const StatePtr& state, int64_t lparam) {
  if (!state->min_content_size) return false;
  auto* info = reinterpret_cast<msg::MinMaxInfo*>(lparam);
  info->min_track_size.x = base::saturating_cast<int32_t>(state->min_content_size->width.value * state->scale_factor) +
                           state->border_size.width;
  info->min_track_size.y = base::saturating_cast<int32_t>(state->min_content_size->height.value * state->scale_factor) +
                           state->border_size.height;
  return true;
}

Handled on_setting_change(const StatePtr& state, uint64_t wparam, int64_t lparam) {
  if (wparam == 0) {
    const char* area = reinterpret_cast<const char*>(lparam);
    if (!area || !*area) return true;
    LOG_INFO(kEventsLog, "System settings changed: {}", area);
    if (std::string_view(area) != "ImmersiveColorSet") return true;
    base::Result<SystemAppearance> appearance = system_appearance();
    if (!appearance.ok()) {
      LOG_ERROR(kEventsLog, "unable to get system appearance when handling ImmersiveColorSet: {}",
                appearance.error().to_string());
      return false;
    }
    if (*appearance == state->appearance) return true;
    state->appearance = *appearance;
    return static_cast<bool>(state->callbacks.appearance_changed.call());
  }
  // The desktop's double-click and wheel settings are fixed; the counter keeps its values.
  refresh_border_size(state);
  return true;
}

Handled on_timer(const StatePtr& state, uint64_t wparam) {
  if (wparam != kModalLoopTimer) return false;
  if (state->run_main_thread_tasks) state->run_main_thread_tasks();
  return handle_paint(state, false);
}

void start_modal_loop_timer(const StatePtr& state) {
  if (auto armed = win::set_timer(state->hwnd, kModalLoopTimer, kModalLoopPeriod); !armed.ok()) {
    LOG_ERROR(kEventsLog, "unable to create timer: {}", armed.error().to_string());
  }
}

void stop_modal_loop_timer(const StatePtr& state) {
  if (!win::kill_timer(state->hwnd, kModalLoopTimer)) LOG_ERROR(kEventsLog, "unable to kill the modal loop timer");
}

int64_t on_cursor_style_changed(const StatePtr& state, int64_t lparam) {
  bool had_cursor = state->current_cursor.has_value();
  bool has_cursor = lparam != 0;
  state->current_cursor = has_cursor ? std::optional(win::Cursor{static_cast<uint64_t>(lparam)}) : std::nullopt;
  if (had_cursor != has_cursor) win::set_cursor(state->current_cursor.value_or(win::Cursor{}));
  return 0;
}

// Dispatches one message; none means the default processing.
std::optional<int64_t> dispatch(const StatePtr& state, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto handled = [](Handled h) { return h ? std::optional<int64_t>(0) : std::nullopt; };
  switch (message) {
    case msg::create:
      return on_create(state, wparam, lparam);
    case msg::destroy:
      return on_destroy(state);
    case msg::move:
      on_move(state, lparam);
      return 0;
    case msg::size:
      return on_size(state, wparam, lparam);
    case msg::activate:
      on_activate(state, wparam);
      return std::nullopt;
    case msg::get_object:
      return on_get_object(*state, lparam);
    case msg::paint:
      return handled(handle_paint(state, false));
    case msg::close:
      return handled(on_close(state));
    case msg::show_window:
      post_visibility_check(state);
      if (wparam == 1) handle_paint(state, false);
      return std::nullopt;
    case msg::setting_change:
      return handled(on_setting_change(state, wparam, lparam));
    case msg::mouse_activate:
      return msg::mouse_activate_activate;
    case msg::get_min_max_info:
      return handled(on_min_max_info(state, lparam));
    case msg::input_lang_change:
      if (auto posted =
              win::post_message(state->platform_hwnd, kKeyboardLayoutChanged, state->platform_validation_number, 0);
          !posted.ok()) {
        LOG_ERROR(kEventsLog, "unable to announce the keyboard layout change: {}", posted.error().to_string());
      }
      return 0;
    case msg::display_change:
      return handled(on_display_change(state));
    case msg::timer:
      return handled(on_timer(state, wparam));
    case msg::enter_menu_loop:
    case msg::enter_size_move:
      start_modal_loop_timer(state);
      return std::nullopt;
    case msg::exit_menu_loop:
    case msg::exit_size_move:
      stop_modal_loop_timer(state);
      return std::nullopt;
    case msg::dpi_changed:
      return on_dpi_changed(state, wparam, lparam);
    case msg::pointer_hit_test:
      state->direct_manipulation->on_pointer_hit_test(wparam);
      return std::nullopt;
    case msg::pointer_down:
    case msg::pointer_update:
    case msg::pointer_up:
      if (std::optional<int64_t> touched = handle_touch_message(*state, message, wparam, lparam)) return touched;
      if (message != msg::pointer_down) state->direct_manipulation->on_pointer_input(wparam);
      return std::nullopt;
    default:
      if (std::optional<int64_t> result = handle_mouse_message(*state, message, wparam, lparam)) return result;
      if (std::optional<int64_t> result = handle_keyboard_message(*state, message, wparam, lparam)) return result;
      if (std::optional<int64_t> result = handle_ime_message(*state, message, wparam, lparam)) return result;
      break;
  }
  bool private_message = message == kCursorStyleChanged || message == kForceDraw || message == kDrawableChanged ||
                         message == kDevicesReplaced;
  if (!private_message || wparam != state->platform_validation_number) return std::nullopt;
  switch (message) {
    case kCursorStyleChanged:
      return on_cursor_style_changed(state, lparam);
    case kForceDraw:
      return handled(handle_paint(state, true));
    case kDevicesReplaced:
      if (lparam == 0) return handled(handle_paint(state, false));
      if (std::shared_ptr<const DirectXDevices> devices = state->devices_handoff->take(static_cast<uint64_t>(lparam))) {
        handle_devices_replaced(*state, *devices);
      }
      return 0;
    case kDrawableChanged:
      post_visibility_check(state);
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace

NativeWindowState::NativeWindowState(win::WindowHandle window, WindowsDisplay window_display)
    : display(std::move(window_display)), hwnd(window), dialog_owner(std::make_shared<DialogOwner>(window)) {}

NativeWindowState::~NativeWindowState() = default;

brix::Modifiers current_modifiers() {
  auto down = [](uint32_t key) { return (win::key_state(key) & 0x80) != 0; };
  return brix::Modifiers{.control = down(win::vk::control),
                         .alt = down(win::vk::menu),
                         .shift = down(win::vk::shift),
                         .platform = down(win::vk::left_win) || down(win::vk::right_win),
                         .function = false};
}

bool capslock_on() { return (win::key_state(win::vk::capital) & 1) != 0; }

std::shared_ptr<NativeWindowState> window_state(win::WindowHandle window) {
  StateBox* box = box_of(window);
  return box ? box->state.lock() : nullptr;
}

std::optional<brix::DispatchEventResult> send_input_event(NativeWindowState& state, brix::PlatformInputEvent event) {
  std::optional<std::optional<brix::DispatchEventResult>> answer = state.callbacks.input.call(std::move(event));
  return answer ? *answer : std::nullopt;
}

bool handle_paint(const std::shared_ptr<NativeWindowState>& state, bool force) {
  if (state->frame_thread->drawing.load()) {
    LOG_DEBUG(kEventsLog, "deferring re-entrant draw of window {}", state->hwnd.value);
    if (force) state->force_redraw = true;
    win::validate(state->hwnd);
    state->frame_request_handle->request();
    return true;
  }
  if (!state->callbacks.request_frame.is_set()) return false;
  state->frame_thread->drawing = true;
  win::validate(state->hwnd);
  if (std::optional<std::pair<uint32_t, uint32_t>> pending = state->pending_resize) {
    resize_renderer(*state, pending->first, pending->second, true);
  }
  state->direct_manipulation->pump();
  for (brix::PlatformInputEvent& event : state->direct_manipulation->take_pending_events()) {
    if (!state->callbacks.input.is_set()) break;
    send_input_event(*state, std::move(event));
  }
  bool forced = force || std::exchange(state->force_redraw, false);
  if (forced && state->renderer) state->renderer->clear_present_flag();
  state->callbacks.request_frame.call(RequestFrameOptions{.force_render = forced});
  bool accepts_text = state->input_handler && state->input_handler->accepts_text_input();
  state->ime_enabled = accepts_text;
  state->frame_thread->drawing = false;
  return true;
}

int64_t window_procedure(win::WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == msg::nc_create) return on_nc_create(window, wparam, lparam);
  StatePtr state = window_state(window);
  if (message == msg::nc_destroy) {
    if (state) state->handle_record->closed = true;
    int64_t result = default_proc(window, message, wparam, lparam);
    std::unique_ptr<StateBox> released(box_of(window));
    win::set_user_data(window, 0);
    return result;
  }
  if (!state) return default_proc(window, message, wparam, lparam);
  if (std::optional<int64_t> result = dispatch(state, message, wparam, lparam)) return *result;
  return default_proc(window, message, wparam, lparam);
}

}  // namespace brix_windows

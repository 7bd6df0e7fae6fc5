#include "framework_windows/window.h"

#include <cmath>

#include "base/log.h"
#include "base/log_failure.h"
#include "base/numeric.h"
#include "framework/scheduler/future.h"
#include "framework_windows/accessibility_link.h"
#include "framework_windows/directx_renderer/window_renderer.h"
#include "framework_windows/drop_target.h"
#include "framework_windows/events.h"
#include "framework_windows/ime_events.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/system_settings.h"
#include "framework_windows/window_creation_context.h"
#include "host/a11y/atspi/bridge.h"
#include "host/win/drop_target.h"
#include "host/win/monitors.h"
#include "host/win/styles.h"

namespace brix_windows {

namespace {

namespace win = host::win;

// Logical to device pixels: halves away from zero, saturating, NaN as 0.
int32_t to_device(float logical, float scale) { return base::saturating_cast<int32_t>(std::round(logical * scale)); }

struct Styles {
  uint32_t style;
  uint32_t ex_style;
};

Styles styles_for(const WindowOpenRequest& request, bool composition_disabled) {
  uint32_t resizable = request.resizable ? win::style::thick_frame | win::style::maximize_box : 0;
  uint32_t minimizable = request.minimizable ? win::style::minimize_box : 0;
  Styles s{};
  switch (request.role) {
    case kOverlayRole:
      s = {win::style::overlapped, win::ex_style::tool_window | win::ex_style::topmost};
      break;
    case kDialogRole:
      s = {win::style::popup | win::style::caption | win::style::system_menu | resizable | minimizable,
           win::ex_style::dialog_modal_frame};
      break;
    default:
      s = {win::style::system_menu | resizable | minimizable, win::ex_style::app_window};
      break;
  }
  if (request.transparent) s.ex_style |= win::ex_style::layered;
  // A pop-up that opens without the focus is one that never takes it, by a click or otherwise.
  if (request.role == kOverlayRole && !request.focus) s.ex_style |= win::ex_style::no_activate;
  if (!composition_disabled) s.ex_style |= win::ex_style::no_redirection_bitmap;
  return s;
}

// The requested bounds when their centre lies on the chosen display, else the display's
// default bounds.
brix::Bounds<brix::Pixels> initial_bounds(const WindowOpenRequest& request, const WindowsDisplay& display) {
  float scale = display.scale_factor();
  brix::Bounds<brix::Pixels> b = request.bounds;
  win::Point centre{to_device(b.origin.x.value + b.size.width.value / 2, scale),
                    to_device(b.origin.y.value + b.size.height.value / 2, scale)};
  if (std::optional<win::Monitor> monitor = win::monitor_from_point(centre, win::MonitorFallback::none)) {
    if (WindowsDisplay(*monitor).uuid() == display.uuid()) return b;
  }
  return display.default_bounds();
}

win::Rect device_rect(brix::Bounds<brix::Pixels> b, float scale) {
  return {to_device(b.origin.x.value, scale), to_device(b.origin.y.value, scale), to_device(b.size.width.value, scale),
          to_device(b.size.height.value, scale)};
}

std::optional<WindowsDisplay> chosen_display(const WindowOpenRequest& request) {
  if (request.display_id) {
    if (std::optional<WindowsDisplay> named = display_from_monitor(win::MonitorHandle{request.display_id->value}))
      return named;
  }
  return primary_display();
}

// The restored bounds from the window's placement, logical pixels, with whether the window
// is maximised.
brix::WindowBounds placement_bounds(const NativeWindowState& s) {
  std::optional<win::Placement> placement = win::window_placement(s.hwnd);
  if (!placement) LOG_ERROR(kWindowLog, "failed to get window placement");
  win::Placement p = placement.value_or(win::Placement{});
  int32_t hx = s.border_size.width / 2, hy = s.border_size.height / 2;
  win::Rect n = p.normal_bounds;
  float scale = s.scale_factor;
  brix::Bounds<brix::Pixels> bounds{
      {brix::Pixels((n.x + hx) / scale), brix::Pixels((n.y + hy) / scale)},
      {brix::Pixels((n.width - s.border_size.width) / scale), brix::Pixels((n.height - s.border_size.height) / scale)}};
  if (p.state == win::ShowCommand::show_maximized) return brix::WindowBounds::maximized(bounds);
  return brix::WindowBounds::windowed(bounds);
}

// Shows a window that was created hidden at its pending placement and state, once.
void apply_pending_show(const std::shared_ptr<NativeWindowState>& state);

// Enters or leaves fullscreen on the display's whole area.
void toggle_fullscreen_now(NativeWindowState& state) {
  std::optional<FullscreenRestore> restore = std::exchange(state.fullscreen_restore, std::nullopt);
  uint32_t style;
  win::Rect target;
  if (!restore) {
    state.restore_bounds = placement_bounds(state).bounds;
    style = win::window_style(state.hwnd);
    win::Rect rect = win::window_rect(state.hwnd).value_or(win::Rect{});
    state.fullscreen_restore = FullscreenRestore{style, rect.x, rect.y, rect.width, rect.height};
    style &= ~(win::style::caption | win::style::system_menu | win::style::thick_frame | win::style::minimize_box |
               win::style::maximize_box);
    PhysicalBounds p = state.display.physical_bounds();
    target = {p.x, p.y, p.width, p.height};
  } else {
    style = restore->style;
    target = {restore->x, restore->y, restore->width, restore->height};
  }
  if (state.fullscreen_restore) {
    win::remove_prop(state.hwnd, kNonRudeProperty);
  } else if (!win::set_prop(state.hwnd, kNonRudeProperty, 1)) {
    LOG_ERROR(kWindowLog, "unable to set the {} property", kNonRudeProperty);
  }
  win::set_window_style(state.hwnd, style);
  base::log_failure(
      kWindowLog, "unable to set the fullscreen window position",
      win::set_window_pos(state.hwnd, win::ZOrder::unchanged, target, {.no_activate = true, .frame_changed = true}));
}

void apply_pending_show(const std::shared_ptr<NativeWindowState>& state) {
  PendingShow pending = std::exchange(state->pending_show, PendingShow::None);
  if (pending == PendingShow::None) return;
  win::Placement placement = state->pending_placement;
  placement.state = pending == PendingShow::Maximize ? win::ShowCommand::show_maximized
                    : state->show_inactive           ? win::ShowCommand::show_no_activate
                                                     : win::ShowCommand::show_normal;
  if (auto placed = win::set_window_placement(state->hwnd, placement); !placed.ok()) {
    LOG_ERROR(kWindowLog, "failed to set window placement: {}", placed.error().to_string());
  }
  if (pending == PendingShow::Fullscreen) toggle_fullscreen_now(*state);
}

// Not shown, or minimised.
bool window_hidden(win::WindowHandle window) { return !win::is_window_visible(window) || win::is_iconic(window); }

}  // namespace

SystemAppearance appearance_from_foreground(uint8_t red, uint8_t green, uint8_t blue) {
  return 5 * green + 2 * red + blue > 1024 ? SystemAppearance::Dark : SystemAppearance::Light;
}

base::Result<SystemAppearance> system_appearance() { return read_system_appearance(); }

base::Result<BorderSize> window_border_size(win::WindowHandle window) {
  std::optional<win::Rect> outer = win::window_rect(window);
  std::optional<win::Rect> inner = win::client_rect(window);
  if (!outer || !inner) return base::Error("invalid window handle");
  return BorderSize{outer->width - inner->width, outer->height - inner->height};
}

win::Rect normal_position(win::Rect client, BorderSize border) {
  int32_t hx = border.width / 2, hy = border.height / 2;
  return {client.x - hx, client.y - hy, client.width + border.width, client.height + border.height};
}

void register_window_class(std::shared_ptr<const win::WindowIcon> icon) {
  if (win::is_class_registered(kWindowClass)) return;
  (void)win::register_class({kWindowClass, window_procedure, std::move(icon)});
}

void post_to_main_thread(const std::shared_ptr<NativeWindowState>& state, base::UniqueFunction<void()> closure,
                         base::SourceLocation location) {
  if (!state->main_thread) return;
  state->main_thread
      ->spawn(brix::poll_fn([state, closure = std::move(closure)](const brix::Waker&) mutable {
                if (closure && !state->destroyed && !state->handle_record->closed) std::exchange(closure, nullptr)();
                return brix::Poll<brix::Unit>(brix::Unit{});
              }),
              location)
      .detach();
}

void post_display_change(const std::shared_ptr<NativeWindowState>& state) {
  post_to_main_thread(state, [state] { state->callbacks.display_change.call(); });
}

void post_active_status_change(const std::shared_ptr<NativeWindowState>& state, bool active) {
  post_to_main_thread(state, [state, active] { state->callbacks.active_status_change.call(active); });
}

void post_visibility_check(const std::shared_ptr<NativeWindowState>& state) {
  if (!state->last_hidden) return;
  post_to_main_thread(state, [state] {
    bool hidden = window_hidden(state->hwnd);
    if (state->last_hidden == hidden) return;
    state->last_hidden = hidden;
    state->callbacks.visibility_change.call(hidden);
  });
}

base::Result<std::unique_ptr<WindowsWindow>> create_window(brix::AnyWindowHandle handle, WindowOpenRequest request,
                                                           WindowCreationInfo info) {
  if (request.role == kPopupRole || request.role == kPopupMenuRole) return base::Error(kPopupNotSupported);
  register_window_class(info.app_icon);

  NativeWindowCreationContext context;
  if (request.role == kDialogRole) {
    if (win::WindowHandle owner = win::active_window()) {
      win::enable_window(owner, false);
      context.modal_owner = owner;
    }
  }
  std::string title = request.titlebar && request.titlebar->title ? *request.titlebar->title : std::string();
  context.hide_title_bar = !request.titlebar || request.titlebar->app_drawn;
  Styles styles = styles_for(request, info.composition_disabled);

  context.display = chosen_display(request);
  if (!context.display) return base::Error("failed to find any monitor");
  base::Result<SystemAppearance> appearance = system_appearance();
  context.appearance = appearance.ok() ? *appearance : SystemAppearance::Light;
  context.info = &info;
  context.framework_handle = handle;
  context.role = request.role;
  context.is_movable = request.movable;
  context.is_resizable = request.resizable;
  context.is_minimizable = request.minimizable;
  context.min_size = request.min_size;
  context.transparent = request.transparent;

  float scale = context.display->scale_factor();
  win::Rect device = device_rect(initial_bounds(request, *context.display), scale);
  base::Result<win::WindowHandle> made = win::create_window({.class_name = kWindowClass,
                                                             .title = title,
                                                             .style = styles.style,
                                                             .ex_style = styles.ex_style,
                                                             .bounds = device,
                                                             .owner = context.modal_owner,
                                                             .create_param = &context});
  if (auto* error = std::get_if<base::Error>(&context.result)) return std::move(*error);
  auto* created = std::get_if<std::shared_ptr<NativeWindowState>>(&context.result);
  if (!created) {
    if (!made.ok()) return std::move(made).error();
    base::fatal("a window was created without its state");
  }
  if (!made.ok()) return std::move(made).error();
  std::shared_ptr<NativeWindowState> state = *created;
  auto window = std::make_unique<WindowsWindow>(state);

  if (auto registered = win::register_drag_drop(state->hwnd, std::make_shared<WindowDropTarget>(state));
      !registered.ok()) {
    return base::Error("unable to register drag-drop event: " + registered.error().to_string());
  }
  if (!win::set_prop(state->hwnd, kNonRudeProperty, 1))
    LOG_ERROR(kWindowLog, "unable to set the {} property", kNonRudeProperty);
  state->border_size = TRY(window_border_size(state->hwnd));

  std::optional<win::Placement> placement = win::window_placement(state->hwnd);
  if (!placement) return base::Error("invalid window handle");
  win::Rect again = device_rect(initial_bounds(request, state->display), scale);
  placement->normal_bounds = normal_position(again, state->border_size);
  state->show_inactive = !request.focus;
  if (request.show) {
    if (!request.focus) placement->state = win::ShowCommand::show_no_activate;
    TRY(win::set_window_placement(state->hwnd, *placement));
  } else {
    state->pending_placement = *placement;
    state->pending_show = PendingShow::Normal;
  }
  return window;
}

WindowsWindow::WindowsWindow(std::shared_ptr<NativeWindowState> state) : state_(std::move(state)) {}

WindowsWindow::~WindowsWindow() {
  std::shared_ptr<NativeWindowState> state = std::move(state_);
  state->handle_record->closed = true;
  if (!state->destroyed) win::show_window(state->hwnd, win::ShowCommand::hide);
  state->callbacks.visibility_change.take();
  // Its dialogs close within their next check; the window goes once the last has ended.
  state->dialog_owner->closed->store(true);
  if (!state->main_thread) return;
  state->main_thread
      ->spawn(brix::poll_fn([state, acquire = brix::AsyncLock::acquire(state->dialog_owner->dialog_lock)](
                                const brix::Waker& waker) mutable -> brix::Poll<brix::Unit> {
        if (!acquire.poll(waker)) return std::nullopt;
        // Whoever still works with the handle on another thread finishes first.
        { std::lock_guard wait(state->handle_record->in_use); }
        if (!state->destroyed)
          base::log_failure(kWindowLog, "unable to destroy the window", win::destroy_window(state->hwnd));
        return brix::Unit{};
      }))
      .detach();
}

brix::WindowBounds WindowsWindow::window_bounds() const {
  if (state_->fullscreen_restore) return brix::WindowBounds::fullscreen(state_->restore_bounds);
  return placement_bounds(*state_);
}

// A transparent window that the desktop cannot show as such shows its undrawn pixels black: it
// reports itself opaque, so that what it shows paints a background of its own.
uint8_t WindowsWindow::background_appearance() const {
  if (state_->backdrop == BackdropKind::Transparent && !win::shows_transparency(state_->hwnd)) return 0;
  return static_cast<uint8_t>(state_->backdrop);
}

bool WindowsWindow::is_maximized() const { return !state_->fullscreen_restore && win::is_zoomed(state_->hwnd); }

bool WindowsWindow::is_hidden() const { return window_hidden(state_->hwnd); }

brix::Point<brix::Pixels> WindowsWindow::mouse_position() const {
  win::Point p = win::cursor_position();
  if (!state_->destroyed) {
    if (std::optional<win::Point> client = win::screen_to_client(state_->hwnd, p)) {
      p = *client;
    } else {
      LOG_ERROR(kWindowLog, "unable to convert the cursor position to the window");
    }
  }
  float scale = state_->scale_factor;
  return {brix::Pixels(p.x / scale), brix::Pixels(p.y / scale)};
}

std::optional<brix::DisplayId> WindowsWindow::display() const { return state_->display.id(); }

bool WindowsWindow::is_active() const { return win::active_window() == state_->hwnd; }

brix::Modifiers WindowsWindow::modifiers() const { return current_modifiers(); }

bool WindowsWindow::capslock() const { return capslock_on(); }

void WindowsWindow::request_frame() { state_->frame_request_handle->request(); }

std::function<void()> WindowsWindow::frame_request_handle() {
  return [request = state_->frame_request_handle] { request->request(); };
}

void WindowsWindow::activate() {
  post_to_main_thread(state_, [state = state_] {
    apply_pending_show(state);
    if (win::is_iconic(state->hwnd)) win::show_window(state->hwnd, win::ShowCommand::restore);
    win::set_active_window(state->hwnd);
    win::set_focus(state->hwnd);
    win::set_foreground_window(state->hwnd);
  });
}

void WindowsWindow::request_attention() {
  if (win::active_window() == state_->hwnd) return;
  post_to_main_thread(state_, [state = state_] {
    base::log_failure(kWindowLog, "unable to flash the window", win::flash_window(state->hwnd));
  });
}

void WindowsWindow::resize(brix::Size<brix::Pixels> size) {
  float scale = state_->scale_factor;
  BorderSize border = state_->border_size;
  win::Rect client{to_device(state_->bounds.origin.x.value, scale), to_device(state_->bounds.origin.y.value, scale),
                   to_device(size.width.value, scale), to_device(size.height.value, scale)};
  win::Rect outer = normal_position(client, border);
  post_to_main_thread(state_, [state = state_, outer] {
    base::log_failure(kWindowLog, "unable to set window content size",
                      win::set_window_pos(state->hwnd, win::ZOrder::unchanged, outer, {.no_move = true}));
  });
}

void WindowsWindow::set_title(std::string_view title) {
  base::log_failure(kWindowLog, "unable to set the window title", win::set_window_text(state_->hwnd, title));
}

void WindowsWindow::minimize() { win::show_window(state_->hwnd, win::ShowCommand::minimize); }

void WindowsWindow::update_ime_position(brix::Bounds<brix::Pixels> caret) {
  place_ime_at_caret(state_->hwnd, caret, state_->scale_factor);
}

void WindowsWindow::set_up_accessibility(std::shared_ptr<host::a11y::ActivationHandler> activation,
                                         std::unique_ptr<host::a11y::ActionHandler> action,
                                         base::UniqueFunction<void()> deactivation) {
  bool focused = win::active_window() == state_->hwnd;
  uint64_t window = state_->hwnd.value;
  // The bridge's thread calls these: they only flip the window's flag and queue for it.
  auto callbacks = std::make_shared<host::a11y::ToolCallbacks>(
      std::move(activation), std::shared_ptr<host::a11y::ActionHandler>(std::move(action)), std::move(deactivation));
  auto adapter = std::make_unique<host::a11y::Adapter>(window, focused, callbacks);
  std::shared_ptr<host::a11y::Bridge> bridge = host::a11y::Bridge::shared();
  adapter->set_event_sink([bridge = std::weak_ptr(bridge), window](const host::a11y::Event& event) {
    if (auto published = bridge.lock()) published->raise(window, event);
  });
  *state_->accessibility.borrow_mut() = std::move(adapter);
  bridge->add_window(window, std::make_unique<AccessibilityLink>(state_), std::move(callbacks));
  state_->accessibility_bridge = std::move(bridge);
}

void WindowsWindow::update_accessibility(host::a11y::TreeUpdate update) {
  std::optional<host::a11y::QueuedEvents> events;
  {
    auto adapter = state_->accessibility.borrow_mut();
    if (!*adapter) return;
    events = (*adapter)->update_if_active(std::move(update));
  }
  if (events) std::move(*events).raise();
}

void WindowsWindow::zoom() {
  if (!win::is_window_visible(state_->hwnd)) {
    if (state_->pending_show != PendingShow::None) state_->pending_show = PendingShow::Maximize;
    return;
  }
  win::show_window(state_->hwnd, win::ShowCommand::show_maximized);
}

void WindowsWindow::toggle_fullscreen() {
  if (!win::is_window_visible(state_->hwnd)) {
    if (state_->pending_show != PendingShow::None) state_->pending_show = PendingShow::Fullscreen;
    return;
  }
  post_to_main_thread(state_, [state = state_] { toggle_fullscreen_now(*state); });
}

// A window asked to open without the focus is shown and never activated: the desktop widget
// would otherwise take the keyboard from the user's window each time it opens.
base::Result<void> WindowsWindow::map() {
  if (state_->show_inactive) {
    post_to_main_thread(state_, [state = state_] { apply_pending_show(state); });
    return {};
  }
  activate();
  return {};
}

void WindowsWindow::set_input_handler(std::unique_ptr<brix::PlatformInputHandler> handler) {
  state_->input_handler = std::move(handler);
}

std::shared_ptr<brix::CompositionPresenter> WindowsWindow::presenter() {
  if (!state_->renderer) return nullptr;
  return std::make_shared<WindowPresenter>(state_);
}

std::shared_ptr<brix::PlatformAtlas> WindowsWindow::sprite_atlas() {
  return state_->renderer ? state_->renderer->sprite_atlas() : nullptr;
}

base::Result<void> WindowsWindow::composition_enabled() const {
  if (state_->renderer && state_->renderer->has_composition()) return {};
  return base::Error("DirectComposition is disabled");
}

base::Result<std::shared_ptr<brix::PlatformCompositionSurface>> WindowsWindow::create_native_composition_surface() {
  if (!state_->renderer) return base::Error("DirectComposition is disabled");
  return state_->renderer->create_native_surface();
}

std::optional<brix::GpuDescription> WindowsWindow::gpu_description() const {
  base::Result<brix::GpuDescription> described =
      state_->renderer ? state_->renderer->gpu_description()
                       : base::Result<brix::GpuDescription>(base::Error("devices missing"));
  if (!described.ok()) {
    LOG_ERROR(kWindowLog, "unable to describe the window's graphics device: {}", described.error().to_string());
    return std::nullopt;
  }
  return std::move(*described);
}

brix::OneshotReceiver<size_t> WindowsWindow::prompt(brix::PromptRequest request) {
  if (!state_->main_thread) {
    // Without a main thread nothing would show the prompt or pass its answer on.
    LOG_ERROR(kWindowLog, "prompt of a window without a main thread");
    return brix::oneshot<size_t>().second;
  }
  return show_prompt(*state_->main_thread, state_->dialogs, state_->dialog_owner, std::move(request));
}

brix::WindowAppearance WindowsWindow::appearance() const {
  return state_->appearance == SystemAppearance::Dark ? brix::WindowAppearance::Dark : brix::WindowAppearance::Light;
}

std::unique_ptr<brix::PlatformInputHandler> WindowsWindow::take_input_handler() {
  return std::move(state_->input_handler);
}

void WindowsWindow::on_request_frame(base::UniqueFunction<void(const brix::FrameRequest&)> callback) {
  state_->callbacks.request_frame.set([callback = std::move(callback)](RequestFrameOptions options) mutable {
    callback(brix::FrameRequest{.present_now = false, .force_draw = options.force_render});
  });
}

void WindowsWindow::on_appearance_changed(base::UniqueFunction<void()> callback) {
  state_->callbacks.appearance_changed.set(std::move(callback));
}

void WindowsWindow::on_active_status_change(base::UniqueFunction<void(bool)> callback) {
  state_->callbacks.active_status_change.set(std::move(callback));
}

void WindowsWindow::on_visibility_change(base::UniqueFunction<void(bool)> callback) {
  // Only changes from now on are told.
  state_->last_hidden = window_hidden(state_->hwnd);
  state_->callbacks.visibility_change.set(std::move(callback));
}

void WindowsWindow::on_hover_status_change(base::UniqueFunction<void(bool)> callback) {
  state_->callbacks.hover_status_change.set(std::move(callback));
}

void WindowsWindow::on_should_close(base::UniqueFunction<bool()> callback) {
  state_->callbacks.should_close.set(std::move(callback));
}

void WindowsWindow::on_resize(base::UniqueFunction<void(brix::Size<brix::Pixels>, float)> callback) {
  state_->callbacks.resize.set(std::move(callback));
}

void WindowsWindow::on_moved(base::UniqueFunction<void()> callback) {
  state_->callbacks.moved.set(std::move(callback));
}

void WindowsWindow::on_display_change(base::UniqueFunction<void()> callback) {
  state_->callbacks.display_change.set(std::move(callback));
}

void WindowsWindow::on_input(
    base::UniqueFunction<std::optional<brix::DispatchEventResult>(brix::PlatformInputEvent)> callback) {
  state_->callbacks.input.set(std::move(callback));
}

void WindowsWindow::on_hit_test_window_control(
    base::UniqueFunction<std::optional<brix::WindowControlArea>()> callback) {
  state_->callbacks.hit_test_window_control.set(std::move(callback));
}

void WindowsWindow::on_close(base::UniqueFunction<void()> callback) {
  state_->callbacks.close.set(std::move(callback));
}

}  // namespace brix_windows

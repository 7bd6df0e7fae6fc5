#include "framework_windows/platform.h"

#include <sys/random.h>
#include <unistd.h>

#include <random>
#include <string_view>

#include "base/env_switch.h"
#include "base/log.h"
#include "base/panic.h"
#include "framework/scheduler/future.h"
#include "framework_windows/app_icon.h"
#include "framework_windows/appearance_watch.h"
#include "framework_windows/clipboard.h"
#include "framework_windows/credentials.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_renderer/window_renderer.h"
#include "framework_windows/display.h"
#include "framework_windows/events.h"
#include "framework_windows/frame_thread.h"
#include "framework_windows/keyboard_events.h"
#include "framework_windows/keyboard_mapper.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/platform_window.h"
#include "framework_windows/power_broadcast.h"
#include "framework_windows/window.h"
#include "host/win/cursor.h"
#include "host/win/keyboard.h"
#include "host/win/message_loop.h"
#include "host/win/window.h"
#include "host/win/window_system.h"

namespace brix_windows {

namespace {

// The number every private message must carry: drawn from the kernel's generator, so that
// nothing outside the process can guess it.
uint64_t draw_validation_number() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) | device();
}

// The keyboard layout when it was asked for: its index among the keymap's layouts as eight
// hex digits, and its description.
class KeyboardLayout final : public brix::PlatformKeyboardLayout {
 public:
  explicit KeyboardLayout(host::win::KeyboardLayout layout)
      : id_(fmt::format("{:08X}", layout.group)), name_(std::move(layout.name)) {}
  std::string_view id() const override { return id_; }
  std::string_view name() const override { return name_; }

 private:
  std::string id_;
  std::string name_;
};

}  // namespace

bool composition_disabled_by_environment() {
  return base::env_switch("BRIX_DISABLE_DIRECT_COMPOSITION", {"1", "true"}, {}).value_or(false);
}

std::optional<uint32_t> current_session() {
  pid_t session = getsid(0);
  if (session < 0) return std::nullopt;
  return static_cast<uint32_t>(session);
}

base::Result<void> ensure_interactive_session(std::optional<uint32_t> required_session) {
  if (host::win::window_system() != host::win::WindowSystem::x11) {
    return base::Error("this process's window station is not interactive, so it can't show windows");
  }
  std::optional<uint32_t> own = current_session();
  if (required_session && own != required_session) {
    return base::Error(fmt::format("windows can only be shown in this process's session ({}), not session {}",
                                   own ? static_cast<int64_t>(*own) : -1, *required_session));
  }
  return {};
}

base::Result<std::unique_ptr<WindowsPlatform>> WindowsPlatform::create(bool headless, WindowsDispatcher::Clock clock) {
  auto [sender, receiver] = brix::MainThreadQueue::create();
  auto windows = std::make_shared<WindowHandleList>();
  PlatformWindowCreateParams params;
  params.sender.emplace(std::move(sender));
  params.receiver.emplace(std::move(receiver));
  params.windows = windows;
  params.validation_number = draw_validation_number();
  params.clock = std::move(clock);
  host::win::WindowHandle window = TRY(create_platform_window(params));
  if (!params.state) return base::Error("CreateWindowExW did not run correctly");
  auto power_events = std::make_unique<host::shell::PowerEvents>(
      [window](host::shell::PowerEvent event) { announce_power_event(window, event); });
  if (base::Result<bool> saver = power_events->battery_saver(); saver.ok()) {
    params.state->battery_saver = *saver;
  } else {
    LOG_WARN(kPlatformLog, "Failed to query the battery saver status from power-profiles-daemon: {}",
             saver.error().to_string());
  }
  params.state->composition_disabled = composition_disabled_by_environment();
  // Without an icon of its own (a library's tests, a tool) the windows keep the desktop's
  // default one: nothing a user could act on, so nothing is logged.
  if (auto icon = load_app_icon(); icon.ok()) params.state->app_icon = std::move(icon).take();
  std::shared_ptr<brix::PlatformTextSystem> text_system = std::make_shared<brix::HeadlessTextSystem>();
  if (!headless) text_system = TRY(DirectWriteTextSystem::create().context("Error creating DirectWriteTextSystem"));
  return std::make_unique<WindowsPlatform>(Parts{headless, window, std::move(params.state), std::move(windows),
                                                 std::move(power_events), std::move(text_system)});
}

WindowsPlatform::WindowsPlatform(Parts parts)
    : headless_(parts.headless),
      platform_window_(parts.platform_window),
      state_(std::move(parts.state)),
      windows_(std::move(parts.windows)),
      text_system_(std::move(parts.text_system)),
      background_executor_(state_->dispatcher),
      foreground_executor_(state_->dispatcher),
      power_events_(std::move(parts.power_events)) {
  if (headless_) return;
  if (auto watch = watch_color_scheme(windows_); watch.ok()) {
    color_scheme_watch_ = std::move(*watch);
  } else {
    LOG_INFO(kPlatformLog, "windows will not follow the desktop's color scheme: {}", watch.error().to_string());
  }
}

WindowsPlatform::~WindowsPlatform() {
  if (frame_thread_stop_) stop_frame_thread(std::exchange(frame_thread_stop_, nullptr), *state_->frame_request);
  if (auto watch = std::exchange(suspend_resume_registration_, std::nullopt)) power_events_->unwatch(*watch);
  if (auto watch = std::exchange(power_setting_registration_, std::nullopt)) power_events_->unwatch(*watch);
  if (auto destroyed = host::win::destroy_window(platform_window_); !destroyed.ok()) {
    LOG_ERROR(kPlatformLog, "Destroying platform window: {}", destroyed.error().to_string());
  }
}

void WindowsPlatform::on_system_resume(base::UniqueFunction<void()> callback) {
  state_->resume.set(std::move(callback));
  register_power_watch(suspend_resume_registration_, &host::shell::PowerEvents::watch_sleep,
                       "suspend and resume notifications");
}

void WindowsPlatform::on_power_saving_changed(base::UniqueFunction<void()> callback) {
  state_->power_saving.set(std::move(callback));
  register_power_watch(power_setting_registration_, &host::shell::PowerEvents::watch_battery_saver,
                       "battery saver notifications");
}

void WindowsPlatform::register_power_watch(
    std::optional<host::shell::PowerEvents::Watch>& registration,
    base::Result<host::shell::PowerEvents::Watch> (host::shell::PowerEvents::*watch)(), const char* what) {
  if (registration) return;
  base::Result<host::shell::PowerEvents::Watch> made = (power_events_.get()->*watch)();
  if (!made.ok()) {
    LOG_ERROR(kPlatformLog, "Failed to register for {}: {}", what, made.error().to_string());
    return;
  }
  registration = *made;
}

base::Result<void> WindowsPlatform::start_frame_thread() {
  if (!state_->devices) state_->devices = TRY(DirectXDevices::create().context("Creating DirectX devices"));
  DeviceWatch watch{.devices = *state_->devices,
                    .devices_invalid = state_->devices_invalid,
                    .handoff = state_->devices_handoff,
                    .platform_window = platform_window_};
  frame_thread_stop_ =
      TRY(brix_windows::start_frame_thread(state_->frame_request, windows_, validation_number(), std::move(watch)));
  return {};
}

void WindowsPlatform::run(base::UniqueFunction<void()> on_finish_launching) {
  if (!headless_) {
    WindowingMode requirement =
        std::exchange(windowing_request_, std::nullopt).value_or(WindowingMode::windowed(current_session()));
    if (requirement.kind == WindowingMode::Kind::Windowed) {
      if (auto interactive = ensure_interactive_session(requirement.session); !interactive.ok()) {
        LOG_INFO(kPlatformLog, "starting headless: {}", interactive.error().to_string());
      } else if (auto started = start_frame_thread(); !started.ok()) {
        base::fatal("failed to initialize DirectX: " + started.error().to_string());
      }
    }
  }
  on_finish_launching();
  host::win::Message message;
  for (;;) {
    drain_deferred_events(*state_, platform_window_);
    if (!host::win::get_message(message)) break;
    if (take_key_down(message)) continue;
    host::win::translate_message(message);
    host::win::dispatch_message(message);
  }
  state_->quit.call();
}

void WindowsPlatform::quit() {
  foreground_executor_
      .spawn(brix::poll_fn([](const brix::Waker&) {
        host::win::post_quit_message(0);
        return brix::Poll<brix::Unit>(brix::Unit{});
      }))
      .detach();
}

base::Result<void> WindowsPlatform::set_headless(WindowingMode mode) {
  if (headless_) return base::Error("a platform created headless can't switch windowing modes");
  if (mode.kind == WindowingMode::Kind::Headless) {
    if (!frame_thread_stop_) return base::Error("already headless");
    stop_frame_thread(std::exchange(frame_thread_stop_, nullptr), *state_->frame_request);
    return {};
  }
  if (frame_thread_stop_) return base::Error("already windowed");
  TRY(ensure_interactive_session(mode.session));
  return start_frame_thread();
}

WindowingMode WindowsPlatform::windowing_mode() const {
  if (!frame_thread_stop_) return WindowingMode::headless();
  return WindowingMode::windowed(current_session());
}

std::vector<std::shared_ptr<brix::PlatformDisplay>> WindowsPlatform::displays() const {
  return brix_windows::displays();
}

std::shared_ptr<brix::PlatformDisplay> WindowsPlatform::primary_display() const {
  std::optional<WindowsDisplay> primary = brix_windows::primary_display();
  if (!primary) return nullptr;
  return std::make_shared<WindowsDisplay>(std::move(*primary));
}

std::unique_ptr<brix::PlatformKeyboardLayout> WindowsPlatform::keyboard_layout() const {
  return std::make_unique<KeyboardLayout>(host::win::keyboard_layout());
}

std::shared_ptr<brix::PlatformKeyboardMapper> WindowsPlatform::keyboard_mapper() const {
  return build_keyboard_mapper();
}

std::optional<brix::AnyWindowHandle> WindowsPlatform::active_window() const {
  // Only framework windows count.
  if (std::shared_ptr<NativeWindowState> state = window_state(host::win::active_window()))
    return state->framework_handle;
  return std::nullopt;
}

WindowCreationInfo WindowsPlatform::window_creation_info() const {
  WindowCreationInfo info;
  info.current_cursor = host::win::current_cursor();
  info.cursor_visible = state_->cursor_visible;
  info.frame_thread = state_->frame_request;
  info.main_thread = foreground_executor_;
  info.run_main_thread_tasks = [weak = std::weak_ptr<WindowsPlatformState>(state_)] {
    if (std::shared_ptr<WindowsPlatformState> state = weak.lock()) state->dispatcher->drain(state->main_receiver);
  };
  info.validation_number = validation_number();
  info.platform_window = platform_window_;
  info.device_recovery_flag = state_->devices_invalid;
  info.devices_handoff = state_->devices_handoff;
  info.app_icon = state_->app_icon;
  info.composition_disabled = state_->composition_disabled;
  info.dialogs = dialogs_;
  if (state_->devices) {
    info.make_renderer = [devices = *state_->devices, disabled = state_->composition_disabled](
                             host::win::WindowHandle hwnd) { return make_window_renderer(hwnd, devices, disabled); };
  }
  return info;
}

base::Result<std::unique_ptr<brix::PlatformWindow>> WindowsPlatform::open_window(brix::AnyWindowHandle handle,
                                                                                 brix::WindowParams params) {
  if (!frame_thread_stop_) return base::Error("cannot open windows while headless");
  WindowOpenRequest request;
  request.display_id = params.display_id;
  if (params.bounds) request.bounds = params.bounds->bounds;
  request.min_size = params.min_size;
  request.movable = params.movable;
  request.resizable = params.resizable;
  request.minimizable = params.minimizable;
  request.focus = params.focus;
  if (params.kind == brix::WindowKind::PopUp) request.role = kOverlayRole;
  request.transparent = params.transparent;
  // Shown by map once the framework has registered its callbacks.
  request.show = false;
  std::unique_ptr<WindowsWindow> window = TRY(create_window(handle, std::move(request), window_creation_info()));
  const std::shared_ptr<NativeWindowState>& state = window->state();
  add_window(std::make_unique<WindowHandleEntry>(state, state->frame_request_handle, state->hwnd));
  return std::unique_ptr<brix::PlatformWindow>(std::move(window));
}

std::optional<brix::ClipboardContent> WindowsPlatform::read_from_clipboard() { return read_clipboard(); }

void WindowsPlatform::write_to_clipboard(brix::ClipboardContent content) {
  write_clipboard(platform_window_, std::move(content));
}

brix::OneshotReceiver<PathsAnswer> WindowsPlatform::prompt_for_paths(brix::OpenDialogOptions options) {
  return brix_windows::prompt_for_paths(foreground_executor_, dialogs_, active_dialog_owner(), std::move(options));
}

brix::OneshotReceiver<PathAnswer> WindowsPlatform::prompt_for_new_path(std::string directory,
                                                                       std::optional<std::string> suggested_name) {
  return brix_windows::prompt_for_new_path(foreground_executor_, dialogs_, active_dialog_owner(), std::move(directory),
                                           std::move(suggested_name));
}

std::shared_ptr<DialogOwner> WindowsPlatform::active_dialog_owner() const {
  std::shared_ptr<NativeWindowState> state = window_state(host::win::active_window());
  return state ? state->dialog_owner : nullptr;
}

brix::Task<base::Result<void>> WindowsPlatform::write_credentials(std::string url, std::string username,
                                                                  std::vector<uint8_t> password) {
  return brix_windows::write_credentials(background_executor_, std::move(url), std::move(username),
                                         std::move(password));
}

brix::Task<base::Result<std::optional<std::pair<std::string, std::vector<uint8_t>>>>> WindowsPlatform::read_credentials(
    std::string url) {
  return brix_windows::read_credentials(background_executor_, std::move(url));
}

brix::Task<base::Result<void>> WindowsPlatform::delete_credentials(std::string url) {
  return brix_windows::delete_credentials(background_executor_, std::move(url));
}

void WindowsPlatform::add_window(std::unique_ptr<WindowHandleEntry> entry) {
  std::shared_ptr<WindowFrameRequest> request = entry->frame_request;
  windows_->append(std::move(entry));
  request->request();
}

}  // namespace brix_windows

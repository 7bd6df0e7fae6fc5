#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "base/unique_function.h"
#include "framework/platform/platform.h"
#include "framework/platform/platform_display.h"
#include "framework/scheduler/executor.h"
#include "framework_windows/destination_list.h"
#include "framework_windows/dialog.h"
#include "framework_windows/dispatcher.h"
#include "framework_windows/platform_state.h"
#include "framework_windows/system_notifications.h"
#include "framework_windows/window_handle_list.h"
#include "host/shell/desktop_settings.h"
#include "host/shell/power_events.h"
#include "host/win/types.h"

namespace brix_windows {

struct WindowCreationInfo;

// Whether windows are shown (in the given session, when one is named) or not at all.
struct WindowingMode {
  enum class Kind : uint8_t { Windowed, Headless };
  Kind kind = Kind::Windowed;
  std::optional<uint32_t> session;

  static WindowingMode windowed(std::optional<uint32_t> s = std::nullopt) { return {Kind::Windowed, s}; }
  static WindowingMode headless() { return {Kind::Headless, std::nullopt}; }
  friend bool operator==(const WindowingMode&, const WindowingMode&) = default;
};

// BRIX_DISABLE_DIRECT_COMPOSITION is exactly "1" or "true".
bool composition_disabled_by_environment();

// The session of this process.
std::optional<uint32_t> current_session();

// Succeeds when this process can show windows: a window system is there and, when a session
// is required, the process runs in it.
base::Result<void> ensure_interactive_session(std::optional<uint32_t> required_session);

// The operating system as the framework reaches it: made once on the main thread before the
// App. It owns the hidden platform window, the dispatcher with the main-thread queue, the
// executors built on it, the list of open native windows and the frame pacing thread.
class WindowsPlatform final : public brix::Platform {
 public:
  // `clock` measures the main-thread drain's budget (tests pass a fake one).
  static base::Result<std::unique_ptr<WindowsPlatform>> create(bool headless,
                                                               WindowsDispatcher::Clock clock = monotonic_now);
  // What a platform is made of once its platform window exists.
  struct Parts {
    bool headless;
    host::win::WindowHandle platform_window;
    std::shared_ptr<WindowsPlatformState> state;
    std::shared_ptr<WindowHandleList> windows;
    // Reports to the platform window.
    std::unique_ptr<host::shell::PowerEvents> power_events;
    std::shared_ptr<brix::PlatformTextSystem> text_system;
  };
  explicit WindowsPlatform(Parts parts);
  // Stops the frame thread, ends the power watches and destroys the platform window.
  ~WindowsPlatform() override;
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;

  brix::BackgroundExecutor background_executor() const override { return background_executor_; }
  brix::ForegroundExecutor foreground_executor() const override { return foreground_executor_; }
  std::shared_ptr<brix::PlatformTextSystem> text_system() const override { return text_system_; }
  std::unique_ptr<brix::PlatformKeyboardLayout> keyboard_layout() const override;
  std::shared_ptr<brix::PlatformKeyboardMapper> keyboard_mapper() const override;
  // 1 while the battery saver is on, else 3.
  uint8_t power_state() const override { return state_->battery_saver ? 1 : 3; }
  // Tells every open window the system cursor of the style, unless it shows that one already.
  void set_cursor_style(brix::CursorStyle style) override;
  std::vector<std::shared_ptr<brix::PlatformDisplay>> displays() const override;
  std::shared_ptr<brix::PlatformDisplay> primary_display() const override;
  std::optional<brix::AnyWindowHandle> active_window() const override;
  // Ends the loop once the main-thread tasks queued before this call have run.
  void quit() override;
  base::Result<std::unique_ptr<brix::PlatformWindow>> open_window(brix::AnyWindowHandle handle,
                                                                  brix::WindowParams params) override;
  std::optional<brix::ClipboardContent> read_from_clipboard() override;
  // The platform window holds the clipboard and its loop serves other programs.
  void write_to_clipboard(brix::ClipboardContent content) override;
  // Owned by the active window, if it is one of ours.
  brix::OneshotReceiver<PathsAnswer> prompt_for_paths(brix::OpenDialogOptions options) override;
  brix::OneshotReceiver<PathAnswer> prompt_for_new_path(std::string directory,
                                                        std::optional<std::string> suggested_name) override;
  // What shows the file dialogs (tests script one).
  void set_dialog_backend(std::shared_ptr<DialogBackend> backend) { dialogs_ = std::move(backend); }
  brix::Task<base::Result<void>> write_credentials(std::string url, std::string username,
                                                   std::vector<uint8_t> password) override;
  brix::Task<base::Result<std::optional<std::pair<std::string, std::vector<uint8_t>>>>> read_credentials(
      std::string url) override;
  brix::Task<base::Result<void>> delete_credentials(std::string url) override;

  void on_keyboard_layout_change(base::UniqueFunction<void()> callback) override {
    state_->keyboard_layout.set(std::move(callback));
  }
  void on_displays_changed(base::UniqueFunction<void()> callback) override {
    state_->displays_changed.set(std::move(callback));
  }
  void on_system_suspend(base::UniqueFunction<void()> callback) override { state_->suspend.set(std::move(callback)); }
  // Also starts watching for suspend and resume, once.
  void on_system_resume(base::UniqueFunction<void()> callback) override;
  // Also starts watching the battery saver, once.
  void on_power_saving_changed(base::UniqueFunction<void()> callback) override;
  void on_quit(base::UniqueFunction<bool()> callback) override { state_->quit.set(std::move(callback)); }
  void on_app_menu_action(base::UniqueFunction<void(const brix::Action&)> callback) override {
    state_->app_menu_action.set(std::move(callback));
  }
  void on_will_open_app_menu(base::UniqueFunction<void()> callback) override {
    state_->will_open_app_menu.set(std::move(callback));
  }
  void on_validate_app_menu_command(base::UniqueFunction<bool(const brix::Action&)> callback) override {
    state_->validate_app_menu_command.set(std::move(callback));
  }
  // Notifications this platform never raises: the callbacks are dropped.
  void on_notice_a(base::UniqueFunction<void()>) override {}
  void on_notice_b(base::UniqueFunction<void()>) override {}
  void on_notice_c(base::UniqueFunction<void(uint8_t)>) override {}
  void on_notice_d(base::UniqueFunction<void()>) override {}

  // Restarts through a helper that waits for this process to end; this process then quits.
  void restart(std::optional<std::filesystem::path> executable, std::vector<std::string> arguments) override;
  // Web addresses (http, https) only, and the program's own files and folders.
  void open_url(std::string_view url) override;
  void open_with_system(const std::filesystem::path& path) override;
  void reveal_path(const std::filesystem::path& path) override;
  void on_open_urls(base::UniqueFunction<void(std::vector<std::string>)> callback) override {
    state_->open_urls.set(std::move(callback));
  }
  base::Result<std::filesystem::path> app_path() const override;
  void set_dock_menu(std::vector<brix::MenuItem> items) override;
  brix::Task<std::vector<brix::JumpListEntry>> update_jump_list(std::vector<brix::MenuItem> items,
                                                                std::vector<brix::JumpListEntry> entries) override;
  void perform_dock_menu_action(size_t index) override;
  base::Result<std::unique_ptr<brix::PowerRequest>> set_power_request(std::string_view reason) override;
  void set_app_identity(std::string_view id, std::string_view display_name) override {
    notifications_.set_app_identity(id, display_name);
  }
  void show_notification(brix::SystemNotification notification) override {
    notifications_.show(std::move(notification));
  }
  void dismiss_notification(std::string_view id) override { notifications_.dismiss(id); }
  void on_notification_activated(base::UniqueFunction<void(brix::NotificationActivation)> callback) override {
    notifications_.on_activated(std::move(callback));
  }
  uint8_t window_appearance() const override;
  bool should_auto_hide_scrollbars() const override;
  void hide_cursor() override;
  bool is_cursor_visible() const override { return state_->cursor_visible->load(); }

  // Runs the main thread's loop until quit: starts the frame thread unless headless, calls
  // `on_finish_launching` once, and after the loop the quit callback.
  void run(base::UniqueFunction<void()> on_finish_launching);
  void on_reopen(base::UniqueFunction<void()> callback) { state_->reopen.set(std::move(callback)); }

  // Stored for the next run, replacing an earlier one.
  void set_session_requirement(WindowingMode mode) { windowing_request_ = mode; }
  base::Result<void> set_headless(WindowingMode mode);
  WindowingMode windowing_mode() const;

  const std::shared_ptr<WindowsDispatcher>& dispatcher() const { return state_->dispatcher; }
  // Tells the platform whether the App is inside an update on this thread.
  void set_app_borrowed_probe(base::UniqueFunction<bool()> probe) { state_->app_borrowed = std::move(probe); }

  // Lists a native window for the frame thread and asks for its first frame at once.
  void add_window(std::unique_ptr<WindowHandleEntry> entry);
  const std::shared_ptr<WindowHandleList>& windows() const { return windows_; }
  const std::shared_ptr<FrameRequestSignal>& frame_request() const { return state_->frame_request; }
  // The process's graphics devices once windows can be shown; new windows draw on them.
  const std::optional<DirectXDevices>& devices() const { return state_->devices; }
  // Where the frame thread leaves new devices after a device loss.
  const std::shared_ptr<DevicesHandoff>& devices_handoff() const { return state_->devices_handoff; }

  host::win::WindowHandle platform_window() const { return platform_window_; }
  uint64_t validation_number() const { return state_->validation_number; }
  bool headless() const { return headless_; }

 private:
  base::Result<void> start_frame_thread();
  // The dialog owner of the active window when it is one of ours.
  std::shared_ptr<DialogOwner> active_dialog_owner() const;
  // What every native window of this platform is given.
  WindowCreationInfo window_creation_info() const;
  // Converts the items and stores them as the dock actions; answers the builder's texts.
  std::vector<DockTaskText> store_dock_actions(std::vector<brix::MenuItem> items);
  brix::Task<std::vector<brix::JumpListEntry>> spawn_jump_list_builder(std::vector<DockTaskText> tasks);
  // Fills an empty registration slot; a failure leaves it empty for the next try.
  void register_power_watch(std::optional<host::shell::PowerEvents::Watch>& registration,
                            base::Result<host::shell::PowerEvents::Watch> (host::shell::PowerEvents::*watch)(),
                            const char* what);

  bool headless_;
  host::win::WindowHandle platform_window_;
  std::shared_ptr<WindowsPlatformState> state_;
  std::shared_ptr<WindowHandleList> windows_;
  std::shared_ptr<brix::PlatformTextSystem> text_system_;
  brix::BackgroundExecutor background_executor_;
  brix::ForegroundExecutor foreground_executor_;
  std::optional<WindowingMode> windowing_request_;
  std::shared_ptr<std::atomic<bool>> frame_thread_stop_;
  std::unique_ptr<host::shell::PowerEvents> power_events_;
  std::optional<host::shell::PowerEvents::Watch> suspend_resume_registration_;
  std::optional<host::shell::PowerEvents::Watch> power_setting_registration_;
  SystemNotifications notifications_{foreground_executor_};
  // Windows follow the desktop's dark or light choice while it lives.
  std::unique_ptr<host::shell::DesktopSettingsWatch> color_scheme_watch_;
  std::shared_ptr<DialogBackend> dialogs_ = desktop_dialogs();
};

}  // namespace brix_windows

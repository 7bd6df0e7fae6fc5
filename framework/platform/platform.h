#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/unique_function.h"
#include "framework/keymap/action.h"
#include "framework/platform/clipboard_content.h"
#include "framework/platform/clipboard_error.h"
#include "framework/platform/cursor_style.h"
#include "framework/platform/dock_menu.h"
#include "framework/platform/open_dialog_options.h"
#include "framework/platform/platform_display.h"
#include "framework/platform/platform_keyboard.h"
#include "framework/platform/platform_window.h"
#include "framework/platform/system_notification.h"
#include "framework/platform/window_id.h"
#include "framework/scheduler/executor.h"
#include "framework/scheduler/oneshot.h"
#include "framework/scheduler/task.h"
#include "framework/text_system/platform_text_system.h"

namespace brix {

// Keeps the system awake while it lives.
class PowerRequest {
 public:
  virtual ~PowerRequest() = default;
};

// The operating system as the framework sees it. The App holds it for its whole life and
// calls it on the main thread only. Each `on_*` registration stores one callback of its
// kind and drops the one stored before.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual BackgroundExecutor background_executor() const = 0;
  virtual ForegroundExecutor foreground_executor() const = 0;
  virtual std::shared_ptr<PlatformTextSystem> text_system() const = 0;
  virtual std::unique_ptr<PlatformKeyboardLayout> keyboard_layout() const = 0;
  virtual std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() const = 0;
  // 1 while the system saves power (battery saver), 3 otherwise.
  virtual uint8_t power_state() const = 0;
  // How hard the system finds it to keep up with frames; 2 and above limit frame rates.
  // Platforms that do not measure it answer 0.
  virtual int8_t frame_pressure_level() const { return 0; }
  // The mouse cursor shown over the application's windows.
  virtual void set_cursor_style(CursorStyle style) = 0;
  virtual std::vector<std::shared_ptr<PlatformDisplay>> displays() const = 0;
  // The display the system calls primary; null when there is none.
  virtual std::shared_ptr<PlatformDisplay> primary_display() const = 0;
  // The framework window the system reports as active, if the active window is one.
  virtual std::optional<AnyWindowHandle> active_window() const = 0;
  // Asks the run loop to end; returns at once.
  virtual void quit() = 0;
  virtual base::Result<std::unique_ptr<PlatformWindow>> open_window(AnyWindowHandle handle, WindowParams params) = 0;

  // The system clipboard; reading answers none when nothing on it can be read.
  virtual std::optional<ClipboardContent> read_from_clipboard() = 0;
  // The same read as a result, for callers that report why nothing could be read; the
  // platform's read itself never fails.
  ClipboardReadResult read_clipboard_result() { return read_from_clipboard(); }
  virtual void write_to_clipboard(ClipboardContent content) = 0;
  // The system's file dialogs; each answers at once with where its answer will arrive: none
  // when the user cancelled.
  virtual OneshotReceiver<base::Result<std::optional<std::vector<std::string>>>> prompt_for_paths(
      OpenDialogOptions options) = 0;
  virtual OneshotReceiver<base::Result<std::optional<std::string>>> prompt_for_new_path(
      std::string directory, std::optional<std::string> suggested_name) = 0;
  // A user name and a secret per URL in the system's credential store; the store is called
  // off the main thread.
  virtual Task<base::Result<void>> write_credentials(std::string url, std::string username,
                                                     std::vector<uint8_t> password) = 0;
  // None when nothing is stored for the URL.
  virtual Task<base::Result<std::optional<std::pair<std::string, std::vector<uint8_t>>>>> read_credentials(
      std::string url) = 0;
  virtual Task<base::Result<void>> delete_credentials(std::string url) = 0;

  virtual void on_keyboard_layout_change(base::UniqueFunction<void()> callback) = 0;
  virtual void on_displays_changed(base::UniqueFunction<void()> callback) = 0;
  virtual void on_system_suspend(base::UniqueFunction<void()> callback) = 0;
  virtual void on_system_resume(base::UniqueFunction<void()> callback) = 0;
  virtual void on_power_saving_changed(base::UniqueFunction<void()> callback) = 0;
  // Called once the run loop has ended; answers whether the App finished quitting.
  virtual void on_quit(base::UniqueFunction<bool()> callback) = 0;
  virtual void on_app_menu_action(base::UniqueFunction<void(const Action&)> callback) = 0;
  virtual void on_will_open_app_menu(base::UniqueFunction<void()> callback) = 0;
  // Answers whether the menu item of the action is enabled.
  virtual void on_validate_app_menu_command(base::UniqueFunction<bool(const Action&)> callback) = 0;
  // Four notifications whose meaning each platform gives; a platform without them drops
  // the callbacks.
  virtual void on_notice_a(base::UniqueFunction<void()> callback) = 0;
  virtual void on_notice_b(base::UniqueFunction<void()> callback) = 0;
  virtual void on_notice_c(base::UniqueFunction<void(uint8_t)> callback) = 0;
  virtual void on_notice_d(base::UniqueFunction<void()> callback) = 0;

  // Platforms without these services leave them as they are here: nothing happens, and the
  // queries answer what a plain desktop would.

  // Starts the application again once this process has ended: `executable` (the running one
  // when none is given) with `arguments`.
  virtual void restart(std::optional<std::filesystem::path> /*executable*/, std::vector<std::string> /*arguments*/) {}
  // Open a web address, or a file or folder with the program the desktop chose for it; show a
  // path selected in its folder. Each returns at once.
  virtual void open_url(std::string_view /*url*/) {}
  virtual void open_with_system(const std::filesystem::path& /*path*/) {}
  virtual void reveal_path(const std::filesystem::path& /*path*/) {}
  // The web addresses the system asks the application to open.
  virtual void on_open_urls(base::UniqueFunction<void(std::vector<std::string>)> /*callback*/) {}
  virtual base::Result<std::filesystem::path> app_path() const { return base::Error("not supported"); }
  // The actions of the application's dock menu.
  virtual void set_dock_menu(std::vector<MenuItem> /*items*/) {}
  // As set_dock_menu, and the recent entries; answers the entries the user removed.
  virtual Task<std::vector<JumpListEntry>> update_jump_list(std::vector<MenuItem> /*items*/,
                                                            std::vector<JumpListEntry> /*entries*/) {
    return Task<std::vector<JumpListEntry>>::ready({});
  }
  // Performs the dock menu's action at `index` through the app-menu-action callback.
  virtual void perform_dock_menu_action(size_t /*index*/) {}
  // Keeps the system from sleeping until the answered request is dropped.
  virtual base::Result<std::unique_ptr<PowerRequest>> set_power_request(std::string_view /*reason*/) {
    return base::Error("not supported");
  }
  // Who the application's notifications come from: an id and the name users see.
  virtual void set_app_identity(std::string_view /*id*/, std::string_view /*display_name*/) {}
  // Shows it, in place of one shown under the same id.
  virtual void show_notification(SystemNotification /*notification*/) {}
  virtual void dismiss_notification(std::string_view /*id*/) {}
  virtual void on_notification_activated(base::UniqueFunction<void(NotificationActivation)> /*callback*/) {}
  // 0 light, 2 dark: what the user chose for applications.
  virtual uint8_t window_appearance() const { return 0; }
  virtual bool should_auto_hide_scrollbars() const { return false; }
  // Hides the mouse cursor until it moves again.
  virtual void hide_cursor() {}
  virtual bool is_cursor_visible() const { return true; }
};

}  // namespace brix

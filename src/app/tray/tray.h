#pragma once

// The tray icon and its menu: the program's handle while no window is open. A left click
// opens the settings window, a right click the menu of everyday commands. The icon belongs to
// a hidden message-only window of the UI thread, whose procedure runs every command there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "host/shell/tray_icon.h"
#include "host/win/types.h"
#include "src/app/tray/menu.h"
#include "src/app/tray_model.h"

namespace kivora::app {
struct AppShared;
}

namespace kivora::tray {

// What the menu's commands do, in this order.
struct TrayCallbacks {
  std::function<void()> on_next_wallpaper;
  std::function<void()> on_refresh_now;
  std::function<void()> on_toggle_widget;
  std::function<void()> on_toggle_hotspots;
  std::function<void(const std::string& preset_id)> on_choose_preset;
  std::function<void()> on_open_settings;
  std::function<void()> on_quit;
};

// The UI store's setters that the tray calls directly, on the UI thread.
struct TrayStore {
  std::function<void(bool shown)> set_show_hotspots;
  std::function<void(const std::string& preset_id)> choose_preset;
};

// The callbacks over the shared context: the commands go to the coordinator, the widget
// switch, the settings window and quit are posted to the UI thread, the hotspot switch and
// the preset choice call the UI store at once.
TrayCallbacks tray_callbacks(const std::shared_ptr<app::AppShared>& shared, TrayStore store);

// The callback message of the host window: the icon's click in the low word of lparam
// (left_button_up or right_button_up).
inline constexpr uint32_t kTrayCallbackMessage = 0x8000 + 7;
// The host window hears which menu item was chosen (wparam: its id, 0 when dismissed).
inline constexpr uint32_t kMenuClosedMessage = 0x8000 + 8;

struct TrayHandle {
  TrayCallbacks callbacks;
  host::win::WindowHandle window;
  std::unique_ptr<host::shell::TrayIcon> icon;
  std::optional<TrayMenu> open_menu;  // the command list of the menu on screen
};

// The UI thread's copy of the menu model, which the next right click shows.
void set_tray_menu_model(app::TrayMenuModel model);
app::TrayMenuModel tray_menu_model_copy();

// On the UI thread: stores the model, creates the host window "kivora_tray_host" and docks
// the icon, or leaves it waiting for a system tray that starts later. Fails when the window
// cannot be made.
base::Result<std::unique_ptr<TrayHandle>> tray_create(app::TrayMenuModel model, TrayCallbacks callbacks);

// Undocks the icon and destroys the host window.
void tray_remove(std::unique_ptr<TrayHandle> handle);

int64_t tray_wnd_proc(host::win::WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam);

// The launch's start of the tray: the model and callbacks of the shared context.
base::Result<std::unique_ptr<TrayHandle>> start(const std::shared_ptr<app::AppShared>& shared, TrayStore store);

}  // namespace kivora::tray

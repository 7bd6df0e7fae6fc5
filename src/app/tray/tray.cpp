#include "src/app/tray/tray.h"

#include <atomic>

#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/window.h"
#include "src/app/app_shared.h"
#include "src/app/tray/icon_image.h"
#include "src/app/ui_bridge/ui_posts.h"
#include "src/desktop/platform/accent.h"

namespace kivora::tray {
namespace {

constexpr const char* kHostClass = "kivora_tray_host";
constexpr const char* kTooltip = "kivora";

thread_local app::TrayMenuModel current_model;

TrayHandle* handle_of(host::win::WindowHandle window) {
  return reinterpret_cast<TrayHandle*>(host::win::user_data(window));
}

void run(const TrayCallbacks& callbacks, const MenuCommand& command) {
  auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (command.action) {
    case TrayAction::next_wallpaper:
      return call(callbacks.on_next_wallpaper);
    case TrayAction::refresh_now:
      return call(callbacks.on_refresh_now);
    case TrayAction::toggle_widget:
      return call(callbacks.on_toggle_widget);
    case TrayAction::toggle_hotspots:
      return call(callbacks.on_toggle_hotspots);
    case TrayAction::choose_preset:
      if (callbacks.on_choose_preset) callbacks.on_choose_preset(command.preset_id);
      return;
    case TrayAction::open_settings:
      return call(callbacks.on_open_settings);
    case TrayAction::quit:
      return call(callbacks.on_quit);
  }
}

// The menu opens from the model as it is now; a model posted while it is open shows next time.
// Its look is asked each time, so that it follows a change of the desktop's light or dark
// mode without being told.
void show_menu(TrayHandle& handle) {
  TrayMenu menu = build_menu(current_model);
  std::vector<host::shell::TrayMenuItem> items = menu.items;
  handle.open_menu = std::move(menu);
  const host::win::WindowHandle window = handle.window;
  const host::shell::MenuLook look =
      platform::apps_use_dark_theme() ? host::shell::MenuLook::dark : host::shell::MenuLook::light;
  handle.icon->show_menu(std::move(items), look,
                         [window](uint32_t id) { (void)host::win::post_message(window, kMenuClosedMessage, id, 0); });
}

base::Result<void> register_host_class() {
  // Set before the attempt: a failed registration is not tried again.
  static std::atomic<bool> attempted{false};
  if (attempted.exchange(true)) return {};
  return host::win::register_class({kHostClass, tray_wnd_proc});
}

}  // namespace

void set_tray_menu_model(app::TrayMenuModel model) { current_model = std::move(model); }

app::TrayMenuModel tray_menu_model_copy() { return current_model; }

int64_t tray_wnd_proc(host::win::WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  namespace msg = host::win::msg;
  if (message == kTrayCallbackMessage) {
    TrayHandle* handle = handle_of(window);
    if (!handle) return 0;
    switch (msg::low_word(static_cast<uint64_t>(lparam))) {
      case msg::left_button_up:
        run(handle->callbacks, {TrayAction::open_settings, {}});
        break;
      case msg::right_button_up:
        show_menu(*handle);
        break;
      default:
        break;
    }
    return 0;
  }
  if (message == kMenuClosedMessage) {
    TrayHandle* handle = handle_of(window);
    if (!handle || !handle->open_menu) return 0;
    std::optional<MenuCommand> command = command_for(*handle->open_menu, static_cast<uint32_t>(wparam));
    if (command) run(handle->callbacks, *command);
    return 0;
  }
  return host::win::default_window_proc(window, message, wparam, lparam);
}

base::Result<std::unique_ptr<TrayHandle>> tray_create(app::TrayMenuModel model, TrayCallbacks callbacks) {
  set_tray_menu_model(std::move(model));
  (void)register_host_class();
  host::win::WindowHandle window = TRY(host::win::create_window({.class_name = kHostClass, .message_only = true}));
  auto on_click = [window](host::shell::TrayClick click) {
    const int64_t notification =
        click == host::shell::TrayClick::left_up ? host::win::msg::left_button_up : host::win::msg::right_button_up;
    (void)host::win::post_message(window, kTrayCallbackMessage, 0, notification);
  };
  base::Result<std::unique_ptr<host::shell::TrayIcon>> icon =
      host::shell::TrayIcon::create({icon_image(), kTooltip, std::move(on_click)});
  if (!icon) {
    (void)host::win::destroy_window(window);
    return std::move(icon).error();
  }
  auto handle = std::make_unique<TrayHandle>(TrayHandle{std::move(callbacks), window, std::move(*icon), {}});
  host::win::set_user_data(window, reinterpret_cast<uintptr_t>(handle.get()));
  return handle;
}

void tray_remove(std::unique_ptr<TrayHandle> handle) {
  handle->icon.reset();
  host::win::set_user_data(handle->window, 0);
  (void)host::win::destroy_window(handle->window);
}

TrayCallbacks tray_callbacks(const std::shared_ptr<app::AppShared>& shared, TrayStore store) {
  TrayCallbacks callbacks;
  callbacks.on_next_wallpaper = [shared] { shared->commands.send({app::command::NextWallpaper{}}); };
  callbacks.on_refresh_now = [shared] { shared->commands.send({app::command::RefreshNow{}}); };
  callbacks.on_toggle_widget = [shared] { ui_bridge::post_toggle_widget(shared); };
  callbacks.on_toggle_hotspots = [shared, set = std::move(store.set_show_hotspots)] {
    const bool shown = shared->config.lock()->show_hotspots;
    if (set) set(!shown);
  };
  callbacks.on_choose_preset = [choose = std::move(store.choose_preset)](const std::string& id) {
    if (choose) choose(id);
  };
  callbacks.on_open_settings = [shared] { ui_bridge::post_open_settings(shared); };
  callbacks.on_quit = [] { ui_bridge::post_quit(); };
  return callbacks;
}

base::Result<std::unique_ptr<TrayHandle>> start(const std::shared_ptr<app::AppShared>& shared, TrayStore store) {
  return tray_create(app::tray_menu_model(*shared), tray_callbacks(shared, std::move(store)));
}

}  // namespace kivora::tray

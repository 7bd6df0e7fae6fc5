#include "src/app/ui_bridge/ui_posts.h"

#include "src/app/app_shared.h"
#include "src/app/ui_bridge/bridge.h"
#include "src/app/ui_bridge/ui_thread.h"
#include "src/desktop/platform/autostart.h"

namespace kivora::ui_bridge {

bool post_toggle_widget(std::shared_ptr<app::AppShared> shared) {
  return post([shared = std::move(shared)](UiThread& ui) {
    const bool shown = shared->config.lock()->show_widget;
    ui.set_show_widget(shared, !shown);
  });
}

bool post_open_settings(std::shared_ptr<app::AppShared> shared) {
  return post([shared = std::move(shared)](UiThread& ui) { ui.open_settings(shared); });
}

bool post_quit() {
  return post([](UiThread& ui) { ui.quit(); });
}

bool post_tray_presets(app::TrayMenuModel model) {
  return post([model = std::move(model)](UiThread& ui) mutable { ui.take_tray_model(std::move(model)); });
}

bool post_current_wallpaper(app::CurrentWallpaperView view) {
  return post([view = std::move(view)](UiThread& ui) mutable { ui.take_current_wallpaper(std::move(view)); });
}

bool post_account_view(app::AccountView view) {
  return post([view = std::move(view)](UiThread& ui) mutable { ui.take_account_view(std::move(view)); });
}

bool post_snapshot(app::UiSnapshot snapshot) {
  return post([snapshot = std::move(snapshot)](UiThread& ui) mutable {
    snapshot.autostart = platform::autostart_enabled();
    ui.take_snapshot(std::move(snapshot));
  });
}

bool post_update_status(update::UpdateStatus status) {
  return post([status = std::move(status)](UiThread& ui) mutable { ui.take_update_status(std::move(status)); });
}

bool post_update_ready(std::shared_ptr<app::AppShared> shared) {
  return post([shared = std::move(shared)](UiThread& ui) { ui.update_ready(shared); });
}

bool post_hotspots(app::HotspotOverlayData data) {
  return post([data = std::move(data)](UiThread& ui) mutable { ui.take_hotspots(std::move(data)); });
}

}  // namespace kivora::ui_bridge

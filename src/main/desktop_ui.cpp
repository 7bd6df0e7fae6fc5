#include "src/main/desktop_ui.h"

#include "base/log.h"

#include "src/app/tray/tray.h"
#include "src/main/log_target.h"
#include "src/service/update/update_loop.h"
#include "src/ui/hotspots/overlay_state.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/setters.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/widget/widget_window.h"

namespace kivora {

void DesktopUi::take_current_wallpaper(app::CurrentWallpaperView view) {
  ui::state::take_current_wallpaper(app_, std::move(view));
}

void DesktopUi::take_hotspots(app::HotspotOverlayData data) { hotspots::take_overlay_data(std::move(data)); }

void DesktopUi::take_account_view(app::AccountView view) { ui::state::take_account_view(app_, std::move(view)); }

void DesktopUi::take_snapshot(app::UiSnapshot snapshot) { ui::state::take_snapshot(app_, std::move(snapshot)); }

void DesktopUi::take_update_status(update::UpdateStatus status) {
  ui::state::take_update_status(app_, std::move(status));
}

void DesktopUi::take_tray_model(app::TrayMenuModel model) { tray::set_tray_menu_model(std::move(model)); }

void DesktopUi::set_show_widget(const std::shared_ptr<app::AppShared>& shared, bool shown) {
  if (!shared) return;
  ui::state::set_show_widget(*shared, shown);
  widget_host::set_widget_visible(shared, shown, app_);
}

void DesktopUi::open_settings(const std::shared_ptr<app::AppShared>& shared) {
  if (shared) ui::settings::open_settings_window(shared, std::nullopt, {updates_.updates, updates_.ui}, app_);
}

void DesktopUi::quit() { app_.platform().quit(); }

void DesktopUi::update_ready(const std::shared_ptr<app::AppShared>&) {
  update::on_update_ready(*updates_.updates, *updates_.ui, ui::settings::settings_window_open(app_));
}

}  // namespace kivora

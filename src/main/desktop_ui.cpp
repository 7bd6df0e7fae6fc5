#include "src/main/desktop_ui.h"

#include "base/log.h"

#include "src/desktop/idle/activity.h"
#include "src/app/tray/tray.h"
#include "src/main/log_target.h"
#include "src/service/update/update_loop.h"

namespace kivora {

void DesktopUi::take_current_wallpaper(app::CurrentWallpaperView) { idle::touch(); }

void DesktopUi::take_tray_model(app::TrayMenuModel model) { tray::set_tray_menu_model(std::move(model)); }

void DesktopUi::set_show_widget(const std::shared_ptr<app::AppShared>&, bool shown) {
  LOG_INFO(kLogTarget, "news widget: not built yet, nothing to {}", shown ? "show" : "hide");
}

void DesktopUi::open_settings(const std::shared_ptr<app::AppShared>&) {
  LOG_INFO(kLogTarget, "settings window: not built yet, nothing to open");
}

void DesktopUi::quit() { app_.platform().quit(); }

void DesktopUi::update_ready(const std::shared_ptr<app::AppShared>&) {
  update::on_update_ready(*updates_.updates, *updates_.ui, false);
}

}  // namespace kivora

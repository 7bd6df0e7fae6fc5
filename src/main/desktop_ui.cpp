#include "src/main/desktop_ui.h"

#include "src/desktop/idle/activity.h"
#include "src/app/tray/tray.h"
#include "src/service/update/update_loop.h"

namespace kivora {

void DesktopUi::take_current_wallpaper(app::CurrentWallpaperView) { idle::touch(); }

void DesktopUi::take_tray_model(app::TrayMenuModel model) { tray::set_tray_menu_model(std::move(model)); }

void DesktopUi::quit() { app_.platform().quit(); }

void DesktopUi::update_ready(const std::shared_ptr<app::AppShared>&) {
  update::on_update_ready(*updates_.updates, *updates_.ui, false);
}

}  // namespace kivora

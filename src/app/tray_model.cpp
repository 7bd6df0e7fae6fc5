#include "src/app/tray_model.h"

#include "src/app/app_shared.h"
#include "src/app/ui_bridge/ui_posts.h"

namespace kivora::app {

TrayMenuModel tray_menu_model(const Config& config, bool updating) {
  TrayMenuModel model;
  model.updating = updating;
  model.show_widget = config.show_widget;
  model.show_hotspots = config.show_hotspots;
  model.presets_enabled = false;
  model.language = config.language;
  for (const SourceProfile& profile : config.profiles) {
    model.presets.push_back({profile.id, profile.name, profile.id == config.active_profile});
  }
  return model;
}

TrayMenuModel tray_menu_model(AppShared& shared) {
  Config config = config_snapshot(shared);
  const bool updating = shared.refresh.lock()->task.has_value();
  return tray_menu_model(config, updating);
}

void refresh_tray(AppShared& shared) { ui_bridge::post_tray_presets(tray_menu_model(shared)); }

}  // namespace kivora::app

#pragma once

// The UI thread's end of the bridge as the launch has it, for the records the settings window
// shows: they go into the UI store; what opens or closes windows is left out.

#include <memory>
#include <utility>

#include "framework/app/app.h"
#include "src/app/ui_bridge/bridge.h"
#include "src/ui/state/store_updates.h"

namespace settings_render::testing {

class StoreUi final : public kivora::ui_bridge::UiThread {
 public:
  explicit StoreUi(brix::App& app) : app_(app) {}
  void take_current_wallpaper(kivora::app::CurrentWallpaperView view) override {
    kivora::ui::state::take_current_wallpaper(app_, std::move(view));
  }
  void take_account_view(kivora::app::AccountView view) override {
    kivora::ui::state::take_account_view(app_, std::move(view));
  }
  void take_snapshot(kivora::app::UiSnapshot snapshot) override {
    kivora::ui::state::take_snapshot(app_, std::move(snapshot));
  }
  void take_update_status(kivora::update::UpdateStatus status) override {
    kivora::ui::state::take_update_status(app_, std::move(status));
  }
  void take_tray_model(kivora::app::TrayMenuModel) override {}
  void take_hotspots(kivora::app::HotspotOverlayData) override {}
  void set_show_widget(const std::shared_ptr<kivora::app::AppShared>&, bool) override {}
  void open_settings(const std::shared_ptr<kivora::app::AppShared>&) override {}
  void quit() override {}
  void update_ready(const std::shared_ptr<kivora::app::AppShared>&) override {}

 private:
  brix::App& app_;
};

}  // namespace settings_render::testing

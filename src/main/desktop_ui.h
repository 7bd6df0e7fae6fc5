#pragma once

// What the app's messages do on the UI thread of the desktop program: the coordinator's
// records go to the UI store and the hotspot overlay's state, a request for the settings opens
// or raises its window, the widget's switch opens or closes the widget.

#include <memory>

#include "framework/app/app.h"
#include "src/app/ui_bridge/ui_thread.h"
#include "src/service/update/update_shared.h"

namespace kivora {

// The launch's updater, for the messages that apply an update.
struct UpdateHandles {
  std::shared_ptr<update::UpdateShared> updates;
  std::shared_ptr<update::UpdateUi> ui;
};

class DesktopUi final : public ui_bridge::UiThread {
 public:
  // Lives for one message, inside an App update.
  DesktopUi(brix::App& app, const UpdateHandles& updates) : app_(app), updates_(updates) {}

  void take_current_wallpaper(app::CurrentWallpaperView view) override;
  void take_account_view(app::AccountView view) override;
  void take_snapshot(app::UiSnapshot snapshot) override;
  void take_update_status(update::UpdateStatus status) override;
  void take_tray_model(app::TrayMenuModel model) override;
  void take_hotspots(app::HotspotOverlayData data) override;
  // The widget's switch is saved and announced, and the widget opens or closes.
  void set_show_widget(const std::shared_ptr<app::AppShared>&, bool shown) override;
  void open_settings(const std::shared_ptr<app::AppShared>&) override;

  void quit() override;
  // With no settings window open the update is applied at once; else when it closes.
  void update_ready(const std::shared_ptr<app::AppShared>& shared) override;

 private:
  brix::App& app_;
  const UpdateHandles& updates_;
};

}  // namespace kivora

#pragma once

// The UI thread's side of the bridge (bridge.h): what the app's messages ask of
// the user interface. The launch implements it around the App and its UI store; each call runs
// inside an App update on the UI thread.

#include <memory>

#include "src/app/account_view.h"
#include "src/app/current_wallpaper_view.h"
#include "src/app/tray_model.h"
#include "src/app/ui_bridge/bridge.h"
#include "src/app/ui_snapshot.h"
#include "src/service/update/update_status.h"

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui_bridge {

class UiThread {
 public:
  virtual ~UiThread() = default;

  // The UI store's records. Each is dropped while no UI store is registered.
  // Stores the record (keeping the backdrop unless it carries a new one), then applies its
  // language and the theme.
  virtual void take_current_wallpaper(app::CurrentWallpaperView view) = 0;
  virtual void take_account_view(app::AccountView view) = 0;
  // Replaces the snapshot (its autostart flag already read), notifies the views, then applies
  // its language and the theme.
  virtual void take_snapshot(app::UiSnapshot snapshot) = 0;
  // The updater's state, which the About page shows.
  virtual void take_update_status(update::UpdateStatus status) = 0;

  // The tray's copy of its menu model.
  virtual void take_tray_model(app::TrayMenuModel model) = 0;
  // The hotspot overlay's state; nothing when none is installed.
  virtual void take_hotspots(app::HotspotOverlayData data) = 0;

  // The UI store's show-widget setter: saves the setting, tells the coordinator, posts the tray
  // model and opens or closes the widget window.
  virtual void set_show_widget(const std::shared_ptr<app::AppShared>& shared, bool shown) = 0;
  // Opens the settings window on its default page, or brings it forward.
  virtual void open_settings(const std::shared_ptr<app::AppShared>& shared) = 0;
  // Ends the platform's message loop.
  virtual void quit() = 0;
  // A downloaded update is ready to be applied.
  virtual void update_ready(const std::shared_ptr<app::AppShared>& shared) = 0;
};

}  // namespace kivora::ui_bridge

#pragma once

// The app's messages to the UI thread, over the process's UI bridge. Each takes its payload by
// value and returns whether it was queued (false before the bridge starts or after the UI has
// gone, the payload then destroyed on the calling thread); callers ignore the result.

#include <memory>

#include "src/app/account_view.h"
#include "src/app/current_wallpaper_view.h"
#include "src/app/tray_model.h"
#include "src/app/ui_snapshot.h"
#include "src/service/update/update_status.h"

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui_bridge {

// The tray's "Show news widget": flips show_widget through the UI store's setter.
bool post_toggle_widget(std::shared_ptr<app::AppShared> shared);
// The tray's settings entries: opens or focuses the settings window.
bool post_open_settings(std::shared_ptr<app::AppShared> shared);
// The tray's "Quit".
bool post_quit();
bool post_tray_presets(app::TrayMenuModel model);
bool post_current_wallpaper(app::CurrentWallpaperView view);
bool post_account_view(app::AccountView view);
// The snapshot's autostart flag is read from the autostart entry on the UI thread.
bool post_snapshot(app::UiSnapshot snapshot);
bool post_update_status(update::UpdateStatus status);
bool post_update_ready(std::shared_ptr<app::AppShared> shared);
bool post_hotspots(app::HotspotOverlayData data);

}  // namespace kivora::ui_bridge

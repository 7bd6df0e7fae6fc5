#include "src/app/republish.h"

#include "src/app/publish_current_wallpaper.h"
#include "src/app/tray_model.h"
#include "src/app/ui_snapshot.h"

namespace kivora::app {

void republish(AppShared& shared, bool with_backdrop) {
  publish_current_wallpaper(shared, with_backdrop);
  publish_ui_snapshot(shared);
  refresh_tray(shared);
}

}  // namespace kivora::app

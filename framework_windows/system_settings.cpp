#include "framework_windows/system_settings.h"

#include "base/log.h"
#include "framework_windows/log_targets.h"
#include "host/shell/desktop_settings.h"

namespace brix_windows {

SystemAppearance read_system_appearance() {
  return host::shell::dark_appearance_chosen() ? SystemAppearance::Dark : SystemAppearance::Light;
}

bool read_auto_hide_scrollbars() {
  base::Result<bool> overlay = host::shell::portal_flag("org.gnome.desktop.interface", "overlay-scrolling");
  if (!overlay.ok()) {
    LOG_ERROR(kPlatformLog, "unable to read whether scroll bars hide: {}", overlay.error().to_string());
    return false;
  }
  return *overlay;
}

}  // namespace brix_windows

#include "framework_windows/system_settings.h"

#include "base/log.h"
#include "framework_windows/log_targets.h"
#include "host/shell/desktop_settings.h"
#include "host/shell/registry.h"

namespace brix_windows {

SystemAppearance read_system_appearance() {
  if (base::Result<host::shell::ColorScheme> scheme = host::shell::portal_color_scheme(); scheme.ok()) {
    if (*scheme == host::shell::ColorScheme::dark) return SystemAppearance::Dark;
    if (*scheme == host::shell::ColorScheme::light) return SystemAppearance::Light;
  }
  std::optional<host::shell::Registry> registry = host::shell::Registry::for_current_user();
  if (!registry) return SystemAppearance::Light;
  std::optional<uint32_t> light =
      registry->read_dword(host::shell::RegistryRoot::CurrentUser,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "AppsUseLightTheme");
  return light == 0u ? SystemAppearance::Dark : SystemAppearance::Light;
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

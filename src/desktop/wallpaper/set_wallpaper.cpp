#include "src/desktop/wallpaper/set_wallpaper.h"

#include "host/shell/wallpaper.h"

namespace kivora::app {

base::Result<void> set_wallpaper(const std::string& path) {
  return host::shell::set_desktop_wallpaper(path).context("IDesktopWallpaper");
}

}  // namespace kivora::app

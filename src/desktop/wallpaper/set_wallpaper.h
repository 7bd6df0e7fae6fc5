#pragma once

#include <string>

#include "base/result.h"

namespace kivora::app {

// Makes the image file the desktop background of every monitor, filling each. Errors carry
// the context "IDesktopWallpaper" above the desktop's own. Blocks: for the blocking pool.
base::Result<void> set_wallpaper(const std::string& path);

}  // namespace kivora::app

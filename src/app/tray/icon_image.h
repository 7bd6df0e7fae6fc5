#pragma once

#include "host/shell/wallpaper_image.h"

namespace kivora::tray {

// The tray icon's artwork, 64 × 64 RGBA: a landscape under a sun in a rounded square.
host::shell::PixelBuffer icon_image();

}  // namespace kivora::tray

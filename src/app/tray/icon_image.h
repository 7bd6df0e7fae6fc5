#pragma once

#include "host/shell/wallpaper_image.h"
#include "host/win/window.h"

namespace kivora::tray {

// The tray icon's artwork, 64 × 64 RGBA: a landscape under a sun in a rounded square.
host::shell::PixelBuffer icon_image();

// The same artwork as the program's window icon: rows of 0xAARRGGBB pixels.
host::win::WindowIcon window_icon();

}  // namespace kivora::tray

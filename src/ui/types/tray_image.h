#pragma once

// The program's own picture, the tray icon's artwork, as the views show it.

#include <memory>

#include "framework/svg_renderer/decoded_image.h"

namespace kivora::ui::types {

// The embedded tray.png, decoded on first use and shared for the rest of the run; a picture
// that does not decode ends the program, as the build shipped a broken one.
std::shared_ptr<const brix::DecodedImage> tray_image();

}  // namespace kivora::ui::types

#pragma once

// The program's own picture, the tray icon's artwork, as the views show it.

#include <memory>

#include "framework/svg_renderer/decoded_image.h"

namespace kivora::ui::types {

// The tray icon's artwork as an image, made on first use and shared for the rest of the run.
std::shared_ptr<const brix::DecodedImage> tray_image();

}  // namespace kivora::ui::types

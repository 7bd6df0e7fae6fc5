#pragma once

// The program's icon as an image for the windows to show (the tray's artwork), decoded once and
// shared.

#include <memory>

namespace brix {
struct DecodedImage;
}

namespace kivora::ui::settings {

std::shared_ptr<const brix::DecodedImage> app_icon_image();

}  // namespace kivora::ui::settings

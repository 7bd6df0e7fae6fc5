/*
 * Turns the tray icon's pixels into an image that the windows can draw.
 */
#include "src/ui/settings/app_icon.h"

#include <utility>

#include "framework/svg_renderer/decoded_image.h"
#include "src/app/tray/icon_image.h"

namespace kivora::ui::settings {

std::shared_ptr<const brix::DecodedImage> app_icon_image() {
  // The static's initializer runs once, even with concurrent first calls; later calls share the
  // same image.
  static const std::shared_ptr<const brix::DecodedImage> image = [] {
    host::shell::PixelBuffer pixels = tray::icon_image();
    return std::shared_ptr<const brix::DecodedImage>(
        brix::DecodedImage::from_rgba(pixels.width, pixels.height, std::move(pixels.bytes)));
  }();
  return image;
}

}  // namespace kivora::ui::settings

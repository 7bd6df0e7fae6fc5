/*
 * Builds the image inside a function-local static, which C++ initialises once even when several
 * threads call at the same moment; later calls return the same pointer.
 */
#include "src/ui/types/tray_image.h"

#include <utility>

#include "src/app/tray/icon_image.h"

namespace kivora::ui::types {

std::shared_ptr<const brix::DecodedImage> tray_image() {
  static const std::shared_ptr<const brix::DecodedImage> image = [] {
    host::shell::PixelBuffer artwork = tray::icon_image();
    return brix::DecodedImage::from_rgba(artwork.width, artwork.height, std::move(artwork.bytes));
  }();
  return image;
}

}  // namespace kivora::ui::types

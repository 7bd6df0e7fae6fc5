/*
 * Resizes raw RGBA pixels by wrapping them as a libvips image, tagging them as sRGB, running the
 * thumbnail operation and reading the result back into a new frame.
 */
#include "host/shell/rgba_thumbnail.h"

#include <vips/vips.h>

#include <memory>
#include <utility>

#include "host/shell/image_library.h"
#include "host/shell/wallpaper_image.h"

namespace host::shell {

base::Result<RgbaFrame> shrink_rgba(const RgbaFrame& frame, uint32_t width, uint32_t height) {
  TRY(start_image_library());
  // size_t{frame.width} makes the product 64-bit on 64-bit platforms; in 32 bits, 65536 × 65536
  // would wrap to 0.
  if (frame.width == 0 || frame.height == 0 || frame.rgba.size() != size_t{frame.width} * frame.height * 4)
    return base::Error("the pixels do not fill their size");
  // libvips does not copy this memory, so `frame` has to stay alive and unchanged until
  // read_pixels has finished.
  WallpaperImage source(vips_image_new_from_memory(frame.rgba.data(), frame.rgba.size(), static_cast<int>(frame.width),
                                                   static_cast<int>(frame.height), 4, VIPS_FORMAT_UCHAR));
  if (source.vips() == nullptr) return image_library_failure();
  // Memory images carry no colour space; the pixels are sRGB, as the decoder made them.
  VipsImage* out = nullptr;
  if (vips_copy(source.vips(), &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0)
    return image_library_failure();
  WallpaperImage tagged(out);
  // VIPS_SIZE_FORCE gives up the aspect ratio; without it the picture would be fitted inside the
  // box and could miss one of the sizes.
  if (vips_thumbnail_image(tagged.vips(), &out, static_cast<int>(width), "height", static_cast<int>(height), "size",
                           VIPS_SIZE_FORCE, nullptr) != 0)
    return image_library_failure();
  PixelBuffer pixels = TRY(read_pixels(WallpaperImage(out)));
  if (pixels.bands != 4) return base::Error("the thumbnail lost its alpha channel");
  return RgbaFrame{.width = pixels.width, .height = pixels.height, .rgba = std::move(pixels.bytes), .delay_ms = 0};
}

}  // namespace host::shell

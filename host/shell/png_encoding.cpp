/*
 * Turns an encoded image into PNG through libvips, which reads the header on opening and pulls the
 * pixels through while saving. The size check sits between the two steps, so an oversized image
 * costs no pixel decoding.
 */
#include "host/shell/png_encoding.h"

#include <vips/vips.h>

#include <fmt/format.h>

#include "host/shell/image_library.h"

namespace host::shell {

namespace {
constexpr uint64_t kMostPixels = 100'000'000;
}

base::Result<std::string> reencode_as_png(std::string_view file) {
  TRY(start_image_library());
  load_image_module_for(file.substr(0, 64));
  VipsImage* image =
      vips_image_new_from_buffer(file.data(), file.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (image == nullptr) return image_library_failure();
  // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit. An image
  // of exactly 10000 by 10000 pixels is still accepted.
  uint64_t pixels = uint64_t{static_cast<uint32_t>(vips_image_get_width(image))} *
                    static_cast<uint32_t>(vips_image_get_height(image));
  if (pixels > kMostPixels) {
    g_object_unref(image);
    return base::Error(
        fmt::format("the image of {} pixels is larger than the limit of {} pixels", pixels, kMostPixels));
  }
  void* png = nullptr;
  size_t length = 0;
  int failed = vips_pngsave_buffer(image, &png, &length, nullptr);
  g_object_unref(image);
  if (failed != 0) {
    base::Error cause = image_library_failure();
    return base::Error::with_kind(PngEncodingFailed{}, cause.to_string());
  }
  // The buffer belongs to GLib's allocator, so its bytes are copied and it is released with
  // g_free.
  std::string encoded(static_cast<const char*>(png), length);
  g_free(png);
  return encoded;
}

}  // namespace host::shell

// Feeds arbitrary bytes to the decoding of image assets, declared as each of the formats in
// turn: raster images through libvips and SVG through the renderer. A decode may fail; it may
// not crash, and what it gives must be whole frames.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/asset_cache/encoded_image.h"
#include "framework/asset_cache/image_decoding.h"
#include "framework/assets/asset_source.h"
#include "framework/svg_renderer/svg_renderer.h"

// Fontconfig, under the SVG renderer's text, keeps its configuration for the life of the
// process and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const brix::SvgRenderer renderer(std::make_shared<brix::NoAssetSource>());
  if (size == 0) return 0;
  // The first byte picks the declared format, so that one corpus reaches every decoder.
  const auto format = static_cast<brix::ImageFormat>(data[0] % 9);
  auto image = brix::EncodedImage::make(format, std::vector<uint8_t>(data + 1, data + size));
  base::Result<std::shared_ptr<brix::DecodedImage>> decoded = brix::decode_image_by_format(*image, renderer);
  if (!decoded) return 0;
  if ((*decoded)->frames.empty()) std::abort();
  for (const brix::ImageFrame& frame : (*decoded)->frames) {
    if (frame.bgra.size() != size_t{frame.width} * frame.height * 4) std::abort();
  }
  return 0;
}

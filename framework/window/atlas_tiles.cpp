/*
 * Produces the pixels for atlas tiles and works out which part of a tile to draw. Glyph and SVG
 * tiles own their bytes, while an image tile borrows them from the decoded image. Failures travel
 * up as errors, apart from a bad frame index, which is fatal.
 */
#include "framework/window/atlas_tiles.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "base/panic.h"
#include "framework/assets/asset_source.h"
#include "framework/svg_renderer/decoded_image.h"
#include "framework/svg_renderer/svg_renderer.h"
#include "framework/text_system/text_system.h"

namespace brix {

namespace {
int32_t rounded(float v) { return base::saturating_cast<int32_t>(std::round(v)); }
}  // namespace

// Whatever changes a glyph's pixels must be part of the key, or two different rasters would share
// one tile.
AtlasGlyphKey glyph_atlas_key(const RenderGlyphParams& params) {
  return AtlasGlyphKey{.font_id = params.font_id.value,
                       .glyph_id = params.glyph_id,
                       .font_size = params.font_size.value,
                       .scale_factor = params.scale_factor,
                       .subpixel_variant_x = params.subpixel_variant.x,
                       .subpixel_variant_y = params.subpixel_variant.y,
                       .text_color_flag = params.text_color_flag,
                       .is_emoji = params.is_emoji,
                       .subpixel = params.subpixel};
}

base::Result<std::optional<AtlasImage>> glyph_tile(TextSystem& text, const RenderGlyphParams& params) {
  RasterizedGlyph glyph = TRY(text.rasterize_glyph(params));
  return std::optional<AtlasImage>(
      AtlasImage{{glyph.size.width.value, glyph.size.height.value}, std::move(glyph.bytes)});
}

base::Result<std::optional<AtlasImage>> image_frame_tile(const DecodedImage& image, size_t frame_index) {
  if (frame_index >= image.frames.size()) base::fatal("It's the caller's job to pass a valid frame index");
  const ImageFrame& frame = image.frames[frame_index];
  // The span points into the image, so the image must outlive the use of this tile.
  return std::optional<AtlasImage>(AtlasImage{{static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height)},
                                              std::span<const uint8_t>(frame.bgra)});
}

base::Result<std::optional<AtlasImage>> svg_tile(const SvgRenderer& renderer, AssetSource& assets,
                                                 const AtlasSvgKey& key,
                                                 std::optional<std::span<const uint8_t>> inline_bytes) {
  if (key.size.width == 0 || key.size.height == 0) return base::Error("can't render at a zero size");
  SvgRenderParams params{key.size.width, key.size.height};
  // Declared outside the branch because inline_bytes points into it until the render is done.
  std::optional<std::vector<uint8_t>> loaded;
  if (!inline_bytes) {
    loaded = TRY(assets.load(key.path.view()));
    // A missing asset is not an error: it gives an empty optional, while a failed load returns
    // through TRY.
    if (!loaded) return std::optional<AtlasImage>();
    inline_bytes = std::span<const uint8_t>(*loaded);
  }
  AlphaMask mask = TRY(renderer.render(params, *inline_bytes));
  return std::optional<AtlasImage>(AtlasImage{mask.size, std::move(mask.bytes)});
}

// Scales the visible part from image to tile coordinates. With a 64 by 64 tile at (100, 0), an
// image of 32 by 32 at the origin and a clip at (8, 0) of 16 by 32, the result starts at (116, 0)
// and measures 32 by 64.
Bounds<int32_t> image_source_rect(const Bounds<int32_t>& tile, const Bounds<Pixels>& clipped,
                                  const Bounds<Pixels>& image) {
  // 64 bits, so that sums such as x0 + w cannot overflow.
  int64_t x0 = tile.origin.x, y0 = tile.origin.y, w = tile.size.width, h = tile.size.height;
  int64_t width = rounded(clipped.size.width.value / image.size.width.value * static_cast<float>(w));
  int64_t height = rounded(clipped.size.height.value / image.size.height.value * static_cast<float>(h));
  int64_t x = std::clamp<int64_t>(
      x0 + rounded((clipped.origin.x - image.origin.x).value / image.size.width.value * static_cast<float>(w)), x0,
      x0 + w);
  int64_t y = std::clamp<int64_t>(
      y0 + rounded((clipped.origin.y - image.origin.y).value / image.size.height.value * static_cast<float>(h)), y0,
      y0 + h);
  auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  // Origin and size are rounded separately and may together overshoot the tile. Showing the right
  // half of a 2 pixel image from a tile 3 wide rounds both 1.5s to 2; just 1 column is left, so
  // the width becomes 1.
  return {{i32(x), i32(y)},
          {i32(std::max<int64_t>(std::min(x0 + w - x, width), 0)),
           i32(std::max<int64_t>(std::min(y0 + h - y, height), 0))}};
}

}  // namespace brix

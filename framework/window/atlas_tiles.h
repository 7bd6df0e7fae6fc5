#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "base/result.h"
#include "framework/geometry/geometry.h"
#include "framework/platform/platform_atlas.h"
#include "framework/text_system/text_run.h"

namespace brix {

class AssetSource;
class TextSystem;
class SvgRenderer;
struct DecodedImage;

// What the sprite atlas runs when a key has no tile yet: the pixels of a glyph, of an image
// frame or of an SVG icon.
AtlasGlyphKey glyph_atlas_key(const RenderGlyphParams& params);
// The glyph rasterised within its raster bounds; never no tile.
base::Result<std::optional<AtlasImage>> glyph_tile(TextSystem& text, const RenderGlyphParams& params);
// The frame's pixels, lent to the atlas; never no tile. A frame index past the image's
// frames ends the program.
base::Result<std::optional<AtlasImage>> image_frame_tile(const DecodedImage& image, size_t frame_index);
// The icon at its size: from the inline bytes when given, else loaded from the asset
// source; no tile when the source has no such asset.
base::Result<std::optional<AtlasImage>> svg_tile(const SvgRenderer& renderer, AssetSource& assets,
                                                 const AtlasSvgKey& key,
                                                 std::optional<std::span<const uint8_t>> inline_bytes);

// The part of an image's tile that shows when only `clipped` of `image` is visible.
Bounds<int32_t> image_source_rect(const Bounds<int32_t>& tile, const Bounds<Pixels>& clipped,
                                  const Bounds<Pixels>& image);

}  // namespace brix

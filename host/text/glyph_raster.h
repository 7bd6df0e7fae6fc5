#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "host/text/face.h"

namespace host::text {

enum class RasterMode : uint8_t { Grayscale, Subpixel };

// A glyph's pixels: the box in device pixels from the pen on the baseline (y down) and its
// coverage, one byte per pixel for grayscale, three (red, green, blue) for subpixel glyphs.
// Colour rasters hold four bytes per pixel, blue, green, red, alpha, not premultiplied.
struct GlyphRaster {
  int32_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

// The outline at `em` device pixels per em, its pen moved right by `offset_x` pixels, without
// hinting. Subpixel coverage goes through FreeType's LCD filter.
base::Result<GlyphRaster> rasterize_outline(const Face& face, uint32_t glyph, float em, float offset_x,
                                            RasterMode mode);

// One layer of a layered colour glyph: its outline glyph and colour (0 to 1 per channel). The
// layer painted in the text's own colour is opaque black: a colour sprite has no text colour.
struct ColorLayer {
  uint32_t glyph = 0;
  float red = 0, green = 0, blue = 0, alpha = 1;
};
// The glyph's layers, bottom first; empty when it has none.
std::vector<ColorLayer> color_layers(const Face& face, uint32_t glyph);

// A bitmap colour glyph (colour emoji) scaled from its nearest strike to `em` pixels per em.
base::Result<GlyphRaster> rasterize_color_bitmap(const Face& face, uint32_t glyph, float em, float offset_x);

}  // namespace host::text

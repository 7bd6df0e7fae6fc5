#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/fx_hash.h"
#include "framework/color/color.h"
#include "framework/geometry/geometry.h"
#include "framework/text_system/font.h"

namespace brix {

struct UnderlineStyle {
  Pixels thickness;
  std::optional<Hsla> color;  // absent: the text's colour
  bool wavy = false;
  friend bool operator==(const UnderlineStyle&, const UnderlineStyle&) = default;
};

struct StrikethroughStyle {
  Pixels thickness;
  std::optional<Hsla> color;  // absent: the text's colour
  friend bool operator==(const StrikethroughStyle&, const StrikethroughStyle&) = default;
};

// A stretch of UTF-8 text in one style. The runs of a text are in text order, cover it
// exactly and start and end on character boundaries.
struct TextRun {
  size_t len = 0;  // bytes
  Font font;
  Hsla color;
  std::optional<Hsla> background_color;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;

  // The same colour, underline and strikethrough (colours by their bits); the background
  // is not compared.
  bool same_paint(const TextRun& other) const {
    return color == other.color && underline == other.underline && strikethrough == other.strikethrough;
  }
};

// A run as the platform shapes it: a byte length in one resolved face.
struct FontRun {
  size_t len = 0;
  FontId font_id;
  friend constexpr bool operator==(const FontRun&, const FontRun&) = default;
};

// A face's metrics in font design units, unscaled; a metric in pixels at size s is the value
// × s ÷ units_per_em.
struct FontMetrics {
  uint32_t units_per_em = 0;
  float ascent = 0;   // positive above the baseline
  float descent = 0;  // negative below the baseline
  float line_gap = 0;
  float underline_position = 0;
  float underline_thickness = 0;
  float cap_height = 0;
  float x_height = 0;
  Bounds<float> bounding_box;
};

// The quarter-pixel offset of a glyph's origin inside its device pixel: x in 0..3, y always 0.
struct SubpixelVariant {
  uint8_t x = 0;
  uint8_t y = 0;
  friend constexpr bool operator==(SubpixelVariant, SubpixelVariant) = default;
};

// The key of one glyph raster request.
struct RenderGlyphParams {
  FontId font_id;
  GlyphId glyph_id = 0;
  Pixels font_size;
  float scale_factor = 1;
  SubpixelVariant subpixel_variant{};
  bool text_color_flag = false;
  bool is_emoji = false;
  bool subpixel = false;
  // Floats compared as floats: a NaN size never matches.
  friend bool operator==(const RenderGlyphParams&, const RenderGlyphParams&) = default;
};

}  // namespace brix

template <>
struct base::FxHash<brix::RenderGlyphParams> {
  size_t operator()(const brix::RenderGlyphParams& params) const;
};

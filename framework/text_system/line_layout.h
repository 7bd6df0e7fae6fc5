#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/text_system/font.h"

namespace brix {

struct ShapedGlyph {
  Point<Pixels> position;  // from the line's origin on the baseline; y grows downwards
  size_t index = 0;        // byte index of the start of the glyph's cluster
  GlyphId id = 0;
  bool is_emoji = false;  // drawn from a colour font's colour layers
};

struct ShapedRun {
  FontId font_id;  // the face actually used
  std::vector<ShapedGlyph> glyphs;
};

// One shaped line. The empty result (no runs, or the platform failed) keeps the requested
// font size and has zero width, ascent, descent and length.
struct LineLayout {
  Pixels font_size;
  Pixels width;    // the pen position after the last glyph
  Pixels ascent;   // top of the line to the baseline, positive
  Pixels descent;  // baseline to the bottom of the line, positive
  std::vector<ShapedRun> runs;
  size_t len = 0;  // bytes of the shaped text

  static LineLayout empty(Pixels font_size) {
    LineLayout layout;
    layout.font_size = font_size;
    return layout;
  }

  // The byte index of the glyph under x; none at or beyond the line's width, 0 before the
  // first glyph.
  std::optional<size_t> index_for_x(Pixels x) const;
  // The byte index of the glyph start nearest to x (a tie goes to the earlier glyph); the
  // line's length past the last glyph.
  size_t closest_index_for_x(Pixels x) const;
  size_t glyph_count() const;
};

}  // namespace brix

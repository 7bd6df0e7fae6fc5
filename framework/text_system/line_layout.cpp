#include "framework/text_system/line_layout.h"

#include <cmath>

#include "framework/geometry/floats.h"

namespace brix {

std::optional<size_t> LineLayout::index_for_x(Pixels x) const {
  if (!total_order_less(x.value, width.value)) return std::nullopt;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    for (auto glyph = run->glyphs.rbegin(); glyph != run->glyphs.rend(); ++glyph) {
      if (!total_order_less(x.value, glyph->position.x.value)) return glyph->index;
    }
  }
  return 0;
}

size_t LineLayout::closest_index_for_x(Pixels x) const {
  float previous_x = 0;
  size_t previous_index = 0;
  for (const ShapedRun& run : runs) {
    for (const ShapedGlyph& glyph : run.glyphs) {
      float glyph_x = glyph.position.x.value;
      if (!total_order_less(glyph_x, x.value)) {
        float to_this = std::fabs(glyph_x - x.value);
        float to_previous = std::fabs(x.value - previous_x);
        return total_order_less(to_this, to_previous) ? glyph.index : previous_index;
      }
      previous_x = glyph_x;
      previous_index = glyph.index;
    }
  }
  if (len == 1) return total_order_less(width.value / 2, x.value) ? 1 : 0;
  return len;
}

size_t LineLayout::glyph_count() const {
  size_t count = 0;
  for (const ShapedRun& run : runs) count += run.glyphs.size();
  return count;
}

}  // namespace brix

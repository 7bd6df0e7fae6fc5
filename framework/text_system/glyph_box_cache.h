#pragma once

#include <cstddef>
#include <deque>

#include "framework/geometry/geometry.h"
#include "framework/text_system/font.h"

namespace brix {

class TextSystem;

// The glyph boxes a window's line painting asked for last: a font's bounding box at a size,
// for culling and for widening empty decorations. A line paints few fonts, so a short list
// searched from the newest entry saves taking the text system's metrics lock for every run.
class GlyphBoxCache {
 public:
  static constexpr size_t kCapacity = 16;

  Bounds<Pixels> glyph_box(TextSystem& text_system, FontId font_id, Pixels font_size);
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    FontId font_id;
    Pixels font_size;
    Bounds<Pixels> box;
  };
  std::deque<Entry> entries_;  // oldest first
};

}  // namespace brix

#include "framework/text_system/glyph_box_cache.h"

#include "framework/text_system/text_system.h"

namespace brix {

Bounds<Pixels> GlyphBoxCache::glyph_box(TextSystem& text_system, FontId font_id, Pixels font_size) {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    // Sizes compared as floats: a NaN size never hits.
    if (entry->font_id == font_id && entry->font_size.value == font_size.value) return entry->box;
  }
  Bounds<Pixels> box = text_system.bounding_box(font_id, font_size);
  if (entries_.size() == kCapacity) entries_.pop_front();
  entries_.push_back({font_id, font_size, box});
  return box;
}

}  // namespace brix

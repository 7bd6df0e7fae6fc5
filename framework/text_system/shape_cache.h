#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/text_system/line_layout.h"
#include "framework/text_system/number_shaping.h"
#include "framework/text_system/text_run.h"

namespace brix {

class PlatformTextSystem;

// A window's cache of shaped lines below its line layout cache: the same text, size and
// runs shaped again cost one probe. It empties itself when it holds too many glyphs or when
// the font generation moves.
class ShapeCache {
 public:
  static constexpr size_t kGlyphLimit = 16384;

  ShapeCache();
  ~ShapeCache();

  // A copy of the cached layout, or the platform's, stored for next time.
  LineLayout layout_line_uncached(PlatformTextSystem& platform, uint64_t font_generation, std::string_view text,
                                  Pixels font_size, std::span<const FontRun> runs);

  size_t glyph_total() const;
  size_t size() const;

 private:
  struct Key {
    std::string text;
    uint32_t font_size_bits;
    std::vector<FontRun> runs;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };

  std::mutex shaping_lock_;
  number_shaping::Cache numbers_;  // under the shaping lock
  mutable std::mutex entries_lock_;
  std::unordered_map<Key, LineLayout, KeyHash> entries_;
  size_t glyph_total_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace brix

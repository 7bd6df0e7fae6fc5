/*
 * Returns a stored layout when text, size and runs match, and otherwise shapes the line and stores
 * it. Lookup and storage take one lock and shaping another, and the two are not held together, so
 * hits need not wait for a slow platform call.
 */
#include "framework/text_system/shape_cache.h"

#include <algorithm>
#include <bit>

#include "base/fx_hash.h"
#include "framework/text_system/platform_text_system.h"

namespace brix {

size_t ShapeCache::KeyHash::operator()(const Key& key) const {
  base::FxHasher hasher;
  hasher.add_bytes(key.text);
  hasher.add_word(key.font_size_bits);
  hasher.add_word(key.runs.size());
  for (const FontRun& run : key.runs) {
    hasher.add_word(run.len);
    hasher.add_word(run.font_id.value);
  }
  return hasher.finish();
}

ShapeCache::ShapeCache() = default;
ShapeCache::~ShapeCache() = default;

LineLayout ShapeCache::layout_line_uncached(PlatformTextSystem& platform, uint64_t font_generation,
                                            std::string_view text, Pixels font_size, std::span<const FontRun> runs) {
  // The key owns copies because the text and runs passed in are views that may not outlive the
  // call.
  Key key{std::string(text), std::bit_cast<uint32_t>(font_size.value), {runs.begin(), runs.end()}};
  {
    std::lock_guard guard(entries_lock_);
    if (font_generation != generation_) {
      entries_.clear();
      glyph_total_ = 0;
      generation_ = font_generation;
    } else if (auto found = entries_.find(key); found != entries_.end()) {
      return found->second;
    }
  }
  LineLayout layout = [&] {
    // Guards numbers_, which shape_numbers modifies while it learns.
    std::lock_guard guard(shaping_lock_);
    if (std::optional<LineLayout> numbers = number_shaping::shape_numbers(numbers_, platform, text, font_size, runs))
      return std::move(*numbers);
    return platform.layout_line(text, font_size, runs);
  }();
  std::lock_guard guard(entries_lock_);
  // Another thread may have moved the generation during shaping; the layout is then returned but
  // not stored.
  if (generation_ == font_generation) {
    // Checked before adding, so the total can pass the limit by one layout: 16380 plus 10 glyphs
    // stays, and the next store empties the cache first.
    if (glyph_total_ >= kGlyphLimit) {
      entries_.clear();
      glyph_total_ = 0;
    }
    // A layout without glyphs counts as one, so such entries also use up the limit.
    glyph_total_ += std::max<size_t>(layout.glyph_count(), 1);
    entries_.insert_or_assign(std::move(key), layout);
  }
  return layout;
}

size_t ShapeCache::glyph_total() const {
  std::lock_guard guard(entries_lock_);
  return glyph_total_;
}

size_t ShapeCache::size() const {
  std::lock_guard guard(entries_lock_);
  return entries_.size();
}

}  // namespace brix

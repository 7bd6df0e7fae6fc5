/*
 * Keeps decode results by path and size, and turns an entry into what the image element can draw.
 * A lookup changes nothing, but an insert may empty the table, so a pointer from find must not be
 * kept across an insert.
 */
#include "src/ui/types/thumbnail_cache.h"

#include <utility>

#include "base/fx_hash.h"

namespace kivora::ui::types {

size_t ThumbnailKeyHash::operator()(const ThumbnailKey& key) const {
  base::FxHasher hasher;
  hasher.add_word(base::FxHash<std::string>()(key.path));
  hasher.add_word(key.size);
  return hasher.finish();
}

std::optional<brix::ImageSource> image_source_of(const ThumbnailEntry& entry) {
  if (const auto* raster = std::get_if<RasterThumbnail>(&entry)) return brix::ImageSource(raster->image);
  if (const auto* svg = std::get_if<SvgThumbnail>(&entry)) return brix::ImageSource(svg->image);
  return std::nullopt;
}

const ThumbnailEntry* ThumbnailCache::find(const ThumbnailKey& key) const {
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

void ThumbnailCache::insert(ThumbnailKey key, ThumbnailEntry entry) {
  // The count is tested before the key is looked up, so replacing an entry in a cache of 96 also
  // drops the others.
  if (entries_.size() > kFullAbove) entries_.clear();
  entries_.insert_or_assign(std::move(key), std::move(entry));
}

}  // namespace kivora::ui::types

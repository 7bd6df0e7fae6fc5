#pragma once

// The thumbnails the views have asked for, by file path and size: what each decode gave,
// failures included, so that no (path, size) is decoded twice while its entry lasts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "framework/asset_cache/image_assets.h"

namespace kivora::ui::types {

// The path exactly as given (case kept) and the size in pixels.
struct ThumbnailKey {
  std::string path;
  uint32_t size = 0;
  friend bool operator==(const ThumbnailKey&, const ThumbnailKey&) = default;
};

struct ThumbnailKeyHash {
  size_t operator()(const ThumbnailKey& key) const;
};

// A decoded picture, shrunk to the size: BGRA, one frame, scale 1.
struct RasterThumbnail {
  std::shared_ptr<const brix::DecodedImage> image;
};
// An SVG file's bytes, drawn by the image element when it is painted.
struct SvgThumbnail {
  std::shared_ptr<const brix::EncodedImage> image;
};
// The file could not be read or decoded.
struct FailedThumbnail {};

using ThumbnailEntry = std::variant<RasterThumbnail, SvgThumbnail, FailedThumbnail>;

// What the image element shows for the entry; none for a failure.
std::optional<brix::ImageSource> image_source_of(const ThumbnailEntry& entry);

// At most 96 entries without keeping track of their use: an insert into a cache that holds
// more than 95 empties it first.
class ThumbnailCache {
 public:
  static constexpr size_t kFullAbove = 95;

  const ThumbnailEntry* find(const ThumbnailKey& key) const;
  void insert(ThumbnailKey key, ThumbnailEntry entry);
  size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<ThumbnailKey, ThumbnailEntry, ThumbnailKeyHash> entries_;
};

}  // namespace kivora::ui::types

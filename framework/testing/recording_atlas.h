#pragma once

#include <utility>
#include <vector>

#include "framework/platform/platform_atlas.h"

namespace brix::testing {

// An atlas that places every new tile at the next free column of one texture and counts the
// build callbacks it runs.
struct RecordingAtlas final : PlatformAtlas {
  std::vector<std::pair<AtlasKey, AtlasTile>> tiles;
  int builds = 0;
  int requests = 0;

  base::Result<std::optional<AtlasTile>> get_or_insert_with(const AtlasKey& key, AtlasBuild build) override {
    ++requests;
    for (auto& [known, tile] : tiles) {
      if (known == key) return std::optional(tile);
    }
    ++builds;
    std::optional<AtlasImage> image = TRY(build());
    if (!image) return std::optional<AtlasTile>();
    AtlasTile tile;
    tile.tile_id = static_cast<uint32_t>(tiles.size());
    tile.bounds = {{static_cast<int32_t>(tiles.size()) * 100, 0}, image->size};
    tiles.emplace_back(key, tile);
    return std::optional(tile);
  }
  void remove(const AtlasKey&) override {}
};

}  // namespace brix::testing

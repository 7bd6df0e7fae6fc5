#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/scene/primitives.h"

namespace brix {

// A tile of a retained layer's texture that a scene shows.
struct LayerTileRef {
  uint32_t layer_key = 0;  // the layer's 24-bit id
  int32_t column = 0;
  int32_t row = 0;
  friend bool operator==(const LayerTileRef&, const LayerTileRef&) = default;
};

// The layer tiles a scene's polychrome sprites show, one entry per referring sprite in
// sprite order; none when the scene has no layer texture source.
std::vector<LayerTileRef> collect_layer_tile_refs(std::span<const PolychromeSprite> sprites,
                                                  bool has_layer_texture_sources);

// The tile a sprite shows, when it refers to a retained layer's tile.
std::optional<LayerTileRef> layer_tile_ref(const PolychromeSprite& sprite);

}  // namespace brix

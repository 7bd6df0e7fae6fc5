#include "framework/scene/layer_tile_refs.h"

#include "framework/scene/layer_tiles.h"

namespace brix {

namespace {

// Tile coordinates are stored with this added, as unsigned 16-bit halves.
constexpr int32_t kTileCoordinateBias = 2048;

}  // namespace

std::optional<LayerTileRef> layer_tile_ref(const PolychromeSprite& sprite) {
  const AtlasTextureId& texture = sprite.tile.texture_id;
  if ((texture.index >> 24) != (kLayerTileTextureBase >> 24) || texture.kind != kLayerTileTextureKind) {
    return std::nullopt;
  }
  uint32_t tile_id = sprite.tile.tile_id;
  return LayerTileRef{texture.index - kLayerTileTextureBase,
                      static_cast<int32_t>(tile_id >> 16) - kTileCoordinateBias,
                      static_cast<int32_t>(tile_id & 0xFFFF) - kTileCoordinateBias};
}

std::vector<LayerTileRef> collect_layer_tile_refs(std::span<const PolychromeSprite> sprites,
                                                  bool has_layer_texture_sources) {
  std::vector<LayerTileRef> refs;
  if (!has_layer_texture_sources) return refs;
  for (const PolychromeSprite& sprite : sprites) {
    if (std::optional<LayerTileRef> ref = layer_tile_ref(sprite)) refs.push_back(*ref);
  }
  return refs;
}

}  // namespace brix

#pragma once

#include <cstdint>
#include <span>

#include "framework/geometry/geometry.h"
#include "framework/scene/layer_tiles.h"
#include "framework/scene/primitive.h"

namespace brix {

class Scene;

// Placing a retained layer's recorded content in the window's scene at the layer's device
// offset: as sprites of its cached tiles, or as its recorded operations moved there.

// The sprite that shows tile `tile` of layer `layer_id` at `offset`, through `device_clip`;
// its texture is the renderer's tile texture for that layer and tile.
PolychromeSprite layer_tile_sprite(uint32_t layer_id, TileCoord tile, Point<float> offset,
                                   const SceneBounds& device_clip);

// Files a sprite for every tile the device clip shows (whether or not the layer holds
// content there), inside a scene layer of the clip, and hands the renderer `tiles`, the
// record it produces the tile textures from, its tile size set to the grid's. Nothing when
// the clip shows nothing.
void emit_layer_tiles(Scene& scene, const DeviceContentMasks& clip, Point<float> offset, LayerTileRecord tiles);

// Files the primitives drawn live over a layer's tiles, moved to `offset` and cut to the
// clip.
void emit_overlay_primitives(Scene& scene, const DeviceContentMasks& clip, Point<float> offset,
                             std::span<const Primitive> overlay);

// Files the operations of every chunk, moved to `offset` and cut to the clip: a layer drawn
// from its scene instead of from tiles.
void emit_layer_chunks(Scene& scene, const DeviceContentMasks& clip, Point<float> offset, const PaintStateList& chunks);
// The same for a list layer's items, skipping a chunk whose bounds, moved to `offset`, miss
// the clip.
void emit_visible_layer_chunks(Scene& scene, const DeviceContentMasks& clip, Point<float> offset,
                               const PaintStateList& chunks);

}  // namespace brix

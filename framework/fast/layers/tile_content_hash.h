#pragma once

#include <span>
#include <vector>

#include "framework/fast/layers/layer_tile_grid.h"
#include "framework/scene/op_list.h"

// The content hash of every tile of a layer's scene, so that a repaint makes the renderer
// produce again only the tiles whose content changed.
namespace brix {

// The hash of each tile of `content` (layer-local device pixels) over the layer's
// operations: each primitive is fed, in that tile's coordinates, into every tile its paint
// bounds reach, so a primitive across a tile border counts for each tile it crosses; layer
// markers go to the tiles their bounds reach; a rounded clip goes to every tile. Empty when
// `content` has no area.
TileHashes build_tile_hashes(std::span<const SceneOp> operations, const SceneBounds& content);

// Every tile of the map, by x then y.
std::vector<TileCoord> all_tiles(const TileHashes& tiles);

// The tiles of `now` whose hash differs from `before`'s or that `before` lacks, by x then y;
// tiles only `before` has are not listed.
std::vector<TileCoord> changed_tiles(const TileHashes& before, const TileHashes& now);

}  // namespace brix

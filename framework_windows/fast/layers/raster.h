#pragma once

#include <vector>

#include "base/result.h"
#include "framework/scene/layer_tile_refs.h"

namespace brix {
class Scene;
}

// Retained layers' tiles drawn into their textures before the frame that shows them.
namespace brix_windows {

class DirectXRenderer;

// The layer tiles a frame shows: those its polychrome sprites name, and those named inside
// its rounded clips' content, in that order.
std::vector<brix::LayerTileRef> collect_scene_tile_refs(const brix::Scene& scene);

// Draws every tile the scene names that is missing or stale into its tile texture. Leaves
// no render target bound; after a failure the tile cache is empty.
base::Result<void> rasterize_planned_layer_tiles(DirectXRenderer& renderer, const brix::Scene& scene);

}  // namespace brix_windows

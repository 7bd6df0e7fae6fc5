#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "framework/scene/scene.h"

namespace brix {

// A finished scene of the given ranges of `source`, replayed in order.
base::Result<Scene> scene_for_surface_ranges(const Scene& source, const std::vector<OpRange>& ranges);

// A finished scene of what a layer-tile record paints into one of its square tiles, moved so
// that the tile's top-left corner is the origin.
Scene scene_for_layer_tile(const LayerTileRecord& record, int32_t column, int32_t row);

}  // namespace brix

#include "framework/fast/layers/layer_tile_grid.h"

#include <cmath>
#include <limits>

namespace brix {
namespace {

// Float to 32-bit tile number: NaN is 0, values past either end stop there.
int64_t saturated_tile_number(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

TileRange tile_range(const SceneBounds& bounds) {
  return {saturated_tile_number(std::floor(bounds.origin.x / kLayerTileSize)),
          saturated_tile_number(std::ceil((bounds.origin.x + bounds.size.width) / kLayerTileSize)) - 1,
          saturated_tile_number(std::floor(bounds.origin.y / kLayerTileSize)),
          saturated_tile_number(std::ceil((bounds.origin.y + bounds.size.height) / kLayerTileSize)) - 1};
}

}  // namespace brix

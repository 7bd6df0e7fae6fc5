#include "framework/path_winding/clip_prepared.h"

#include <algorithm>

namespace brix::path_winding {
namespace {

bool reaches_into(const PathTile& tile, const Bounds<float>& mask) {
  float right = mask.origin.x + mask.size.width;
  float bottom = mask.origin.y + mask.size.height;
  return tile.top_left.x < right && tile.top_left.y < bottom && mask.origin.x < tile.bottom_right.x &&
         mask.origin.y < tile.bottom_right.y;
}

}  // namespace

Rc<PreparedPath> clip_prepared(const Rc<PreparedPath>& prepared, const Bounds<float>& mask) {
  const std::vector<PathTile>& tiles = prepared->tiles;
  if (std::all_of(tiles.begin(), tiles.end(), [&](const PathTile& tile) { return reaches_into(tile, mask); })) {
    return prepared;
  }
  PreparedPath kept;
  kept.bounds = prepared->bounds;
  for (PathTile tile : tiles) {
    if (!reaches_into(tile, mask)) continue;
    auto first = prepared->curves.begin() + tile.curve_start;
    tile.curve_start = static_cast<uint32_t>(kept.curves.size());
    kept.curves.insert(kept.curves.end(), first, first + tile.curve_count);
    kept.tiles.push_back(tile);
  }
  return make_rc<PreparedPath>(std::move(kept));
}

}  // namespace brix::path_winding

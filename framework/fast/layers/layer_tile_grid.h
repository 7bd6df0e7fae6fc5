#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/scene/bounds_ops.h"
#include "framework/scene/layer_tiles.h"

// The grid a retained layer's content is cut into: square tiles of 512 device pixels in the
// layer's own coordinates, tile (x, y) covering [512 x, 512 x + 512) by [512 y, 512 y + 512).
namespace brix {

inline constexpr float kLayerTileSize = 512.0f;

// The tiles a rectangle touches, both ends inclusive. Ends are kept wide so that a range
// saturated at the edge of the 32-bit tile numbers still reads as empty or full, never wraps.
struct TileRange {
  int64_t first_column = 0;
  int64_t last_column = -1;
  int64_t first_row = 0;
  int64_t last_row = -1;

  bool empty() const { return first_column > last_column || first_row > last_row; }
  friend bool operator==(const TileRange&, const TileRange&) = default;
};

// The tiles (x, y, w, h) touches: columns floor(x / 512) to ceil((x + w) / 512) - 1, rows
// likewise. A tile a rectangle only touches at its edge is not in the range; one that a
// rectangle crosses into by any amount is. Conversions saturate (NaN gives 0).
TileRange tile_range(const SceneBounds& bounds);

// Tile coordinates ordered by x, then by y: the order tile lists are given in.
struct TileCoordOrder {
  bool operator()(const TileCoord& a, const TileCoord& b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};

// A layer's tile hashes. Ordered, so that walking it gives the same tiles in the same order
// on every run.
using TileHashes = std::map<TileCoord, uint64_t, TileCoordOrder>;

}  // namespace brix

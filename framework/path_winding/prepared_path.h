#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/geometry/geometry.h"

namespace brix {

// One monotonic curve piece, P(t) = p0 + b·t + a·t² for t in [0, 1], in device pixels; also
// the path pipeline's curve record, byte for byte.
struct PathCurve {
  Point<float> p0;  // upper end (smaller y)
  Point<float> p1;  // lower end
  Point<float> a;
  Point<float> b;
  float sign = 1;  // +1 when the path runs from p0 to p1, -1 when it runs back
  uint32_t pad = 0;
};

// One run of path tiles; also the path pipeline's tile record.
struct PathTile {
  uint32_t paint = 0;
  uint32_t curve_start = 0;
  uint32_t curve_count = 0;
  int32_t backdrop = 0;
  Point<float> top_left;
  Point<float> bottom_right;
  Point<float> reference;
  Point<float> curves_top_left;
  Point<float> curves_bottom_right;
};

static_assert(sizeof(PathCurve) == 40);
static_assert(offsetof(PathCurve, a) == 16 && offsetof(PathCurve, sign) == 32 && offsetof(PathCurve, pad) == 36);
static_assert(sizeof(PathTile) == 56);
static_assert(offsetof(PathTile, backdrop) == 12 && offsetof(PathTile, top_left) == 16 &&
              offsetof(PathTile, reference) == 32 && offsetof(PathTile, curves_bottom_right) == 48);

// A path's geometry ready for the path pipeline: immutable once made, shared by every copy
// of the path primitive that draws it.
struct PreparedPath {
  std::vector<PathTile> tiles;  // row by row from the top, left to right
  std::vector<PathCurve> curves;
  Bounds<float> bounds;

  // A hash of the tiles, curves and bounds, worked out once: what the geometry looks like,
  // whatever address it lives at.
  uint64_t content_hash() const;

  // The area a path primitive of this geometry may touch: the bounds grown by half a pixel and
  // 1/256 on every side when there is anything to draw.
  Bounds<float> paint_bounds() const;

 private:
  mutable uint64_t content_hash_ = 0;
  mutable bool content_hashed_ = false;
};

// Appends the tiles to a batch's tile list, pointing them at the batch's paint record and at
// their curves' place in the batch's curve list.
void append_tiles(const std::vector<PathTile>& tiles, uint32_t paint_index, uint32_t curve_base,
                  std::vector<PathTile>& out);

}  // namespace brix

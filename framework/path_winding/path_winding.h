#pragma once

#include <cmath>
#include <vector>

#include "framework/path_winding/vector_path.h"
#include "framework/support/rc.h"

namespace brix {

// The running values that scaling a path's curves keeps: the smallest and largest end-point
// coordinates and the sum of the curves' extents (|Δx| + Δy).
struct PathExtent {
  Point<float> min{INFINITY, INFINITY};
  Point<float> max{-INFINITY, -INFINITY};
  float extent_sum = 0;
};

// Appends every curve scaled to device pixels and snapped to 1/256 pixel, and updates the
// running extent.
void path_winding_flush_segment(const std::vector<PathCurve>& curves, float scale, std::vector<PathCurve>& out,
                                PathExtent& extent);

// The x-range that a monotonic curve covers between two heights.
struct ClipSpan {
  float x_min;
  float x_max;
};
ClipSpan path_winding_clip_span(const PathCurve& curve, float top, float bottom);

// Cuts the path, scaled to device pixels, into tile runs with their winding numbers and the
// curves that cross them. Uncached: painting goes through path_winding::prepare_path.
PreparedPath compute_path_winding(const VectorPath& path, float scale);

struct PathWinding {
  // A copy with every position moved by (dx, dy); counts, indices and windings unchanged.
  static PreparedPath translate_points(const PreparedPath& prepared, float dx, float dy);
};

namespace path_winding {

// Keeps the tile runs whose area meets the mask (device pixels). The same shared value comes
// back when every run meets it.
Rc<PreparedPath> translate_prepared(Rc<PreparedPath> prepared, const Bounds<float>& mask);

}  // namespace path_winding
}  // namespace brix

#pragma once

#include "framework/path_winding/prepared_path.h"

namespace brix {

// A coordinate on the nearest 1/256 pixel (ties to even); one too large for such steps, or a
// NaN, stays as it is.
float snap_to_256th(float v);

// A curve already in device pixels with its ends, and a quadratic's control point, on the
// 1/256-pixel grid. The coefficients are worked out again from the snapped points, so that
// what reaches the path buffers lies on the grid too.
PathCurve snap_segment_to_256th(const PathCurve& curve);

}  // namespace brix

#pragma once

#include "framework/path_winding/prepared_path.h"

namespace brix {

// A curve already in device pixels with its ends, and a quadratic's control point, on the
// nearest 1/256 pixel (ties to even); coordinates too large for such steps stay as they are.
// The coefficients are worked out again from the snapped points.
PathCurve snap_rect_to_256th(const PathCurve& curve);

}  // namespace brix

#pragma once

#include <span>

#include "framework/geometry/geometry.h"
#include "framework/scene/bounds_ops.h"
#include "framework/style/style.h"

namespace brix {

// Whether a box painted at `bounds`, with these shadows, can put a pixel inside the content
// mask (logical pixels) at this scale: false only when its bounds and every outer shadow's
// blurred shape lie wholly outside the mask, or the mask has no area. The answer keeps two
// device pixels of margin, more than the snapping of the box (half a pixel) and of the mask
// (one pixel) can move an edge; geometry that is not finite always reaches.
bool box_reaches_mask(const Bounds<Pixels>& bounds, std::span<const BoxShadow> shadows, const SceneBounds& mask,
                      float scale_factor);

}  // namespace brix

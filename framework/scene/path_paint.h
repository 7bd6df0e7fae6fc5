#pragma once

#include "framework/geometry/geometry.h"
#include "framework/path_winding/vector_path.h"
#include "framework/scene/primitives.h"

namespace brix {

// The path primitive that paints `path` filled with `background` at the window's scale, inside
// `content_mask` (logical pixels): its geometry prepared and cut to the tiles the mask can
// show, the mask's corners on the 1/256-pixel grid the geometry lies on, and its visible
// bounds. The draw order is the scene's to give.
Path build_path_paint(VectorPath path, float scale_factor, const Bounds<Pixels>& content_mask,
                      const Background& background);

}  // namespace brix

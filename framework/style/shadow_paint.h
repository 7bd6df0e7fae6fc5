#pragma once

#include <span>

#include "framework/geometry/geometry.h"
#include "framework/scene/snapped_quad.h"
#include "framework/style/style.h"

namespace brix {

class Scene;

// A rectangle in logical pixels on whole device pixels: origin floored, far edge ceiled
// (never before the origin); empty unless both sides are positive.
SceneBounds snap_to_device_pixels(const Bounds<Pixels>& bounds, float scale_factor);

// The outer shadows of the list, in its order, around a box with these (clamped) corner
// radii. A shadow whose grown shape is empty is skipped.
void paint_shadows(Scene& scene, const QuadPaintContext& window, const Bounds<Pixels>& bounds,
                   const Corners<Pixels>& corner_radii, std::span<const BoxShadow> shadows);
// The inset shadows of the list, in its order: each one, even with an empty hole.
void paint_inset_shadows(Scene& scene, const QuadPaintContext& window, const Bounds<Pixels>& bounds,
                         const Corners<Pixels>& corner_radii, std::span<const BoxShadow> shadows);

}  // namespace brix

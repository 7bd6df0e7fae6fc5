#pragma once

#include "framework/scene/primitive.h"

// What the retained layers need to know of a single primitive.
namespace brix {

// The area drawing the primitive can touch, cut to its content mask: an outer shadow's box
// grown by three blur radii, a transformed sprite's box around its mapped corners, else its
// bounds. Never of negative size.
SceneBounds primitive_paint_bounds(const Primitive& primitive);

// The rank that breaks ties between primitives of equal draw order: shadows first, then
// quads, paths, underlines, monochrome, subpixel and polychrome sprites, surfaces, native
// views (the renderer's batch order).
inline uint32_t primitive_rank(const Primitive& primitive) { return static_cast<uint32_t>(primitive.index()); }

}  // namespace brix

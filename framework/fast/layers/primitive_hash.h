#pragma once

#include "framework/scene/primitive.h"
#include "framework/scene/rounded_clip.h"
#include "framework/window/id_hasher.h"

namespace brix {

// Feeds what the primitive looks like through `clip` into a running hash: its kind, its
// geometry, its content mask cut to `clip` and every field that changes its pixels. The
// draw order is left out, so content painted in another order but to the same pixels hashes
// alike. A surface or native view that `clip` hides entirely feeds only its kind and
// geometry.
void hash_primitive_into(const Primitive& primitive, const SceneBounds& clip, IdHasher& hasher);

// Floats go in by their bits, two to a word, so that -0.0 and each NaN are told apart as
// exactly as the renderer draws them.
void hash_float_pair(float a, float b, IdHasher& hasher);
void hash_bounds(const SceneBounds& bounds, IdHasher& hasher);
// A rounded clip's box and its eight corner radii.
void hash_rounded_clip(const RoundedClip& clip, IdHasher& hasher);

}  // namespace brix

#pragma once

#include "framework/scene/primitive.h"
#include "framework/window/id_hasher.h"

namespace brix {

// Feeds what the primitive looks like through `clip` into a running hash: its kind, its
// geometry, its content mask cut to `clip` and every field that changes its pixels. The
// draw order is left out, so content painted in another order but to the same pixels hashes
// alike. A surface or native view that `clip` hides entirely feeds only its kind and
// geometry.
void hash_primitive_into(const Primitive& primitive, const SceneBounds& clip, IdHasher& hasher);

}  // namespace brix

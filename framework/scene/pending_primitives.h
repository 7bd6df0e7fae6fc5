#pragma once

#include <cstddef>

#include "framework/scene/primitives.h"
#include "framework/support/inline_vector.h"

namespace brix {

class Scene;

// A quad waiting to be inserted, with its visible bounds.
struct PendingQuad {
  Quad quad;
  SceneBounds visible;
};

// Inserts a run of quads: two or more under one order for the union of what they show, when
// no layer is open; otherwise each on its own. Quads showing nothing are dropped.
void union_primitive_bounds(Scene& scene, const PendingQuad* records, size_t count);

// A run of quads that replay and emission gather, so that the pieces of one box (same
// bounds, disjoint masks) go in under one order.
class PendingPrimitives {
 public:
  // Adds the quad; a quad that cannot join the run flushes the run first.
  void push(Scene& scene, const Quad& quad);
  void flush(Scene& scene);

 private:
  InlineVector<PendingQuad, 5> run_;
};

}  // namespace brix

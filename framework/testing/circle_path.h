#pragma once

#include "framework/path_winding/vector_path_builder.h"

namespace brix::testing {

// Adds a closed circle of four cubics, clockwise on screen, starting at its right end.
inline void add_circle(VectorPathBuilder& b, float cx, float cy, float r) {
  const float k = 0.5522847f * r;
  b.move_to({cx + r, cy});
  b.cubic_to({cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r});
  b.cubic_to({cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy});
  b.cubic_to({cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r});
  b.cubic_to({cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy});
  b.close();
}

}  // namespace brix::testing

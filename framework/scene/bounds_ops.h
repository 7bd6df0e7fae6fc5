#pragma once

#include "framework/geometry/floats.h"
#include "framework/geometry/geometry.h"

// Bounds arithmetic of scene geometry. Every comparison uses the total order of 32-bit
// floats (-0.0 below +0.0), and an area is empty unless its width and height are above zero.
namespace brix {

using SceneBounds = Bounds<float>;

// Logical pixels as the scene's plain floats.
inline SceneBounds scene_bounds(const Bounds<Pixels>& b) {
  return {{b.origin.x.value, b.origin.y.value}, {b.size.width.value, b.size.height.value}};
}

// And back.
inline Bounds<Pixels> pixel_bounds(const SceneBounds& b) {
  return {{Pixels(b.origin.x), Pixels(b.origin.y)}, {Pixels(b.size.width), Pixels(b.size.height)}};
}

inline bool has_area(const SceneBounds& b) {
  return total_order_less(0.0f, b.size.width) && total_order_less(0.0f, b.size.height);
}

// True when the two strictly overlap; touching edges do not.
inline bool intersects(const SceneBounds& a, const SceneBounds& b) {
  return total_order_less(a.origin.x, b.origin.x + b.size.width) &&
         total_order_less(b.origin.x, a.origin.x + a.size.width) &&
         total_order_less(a.origin.y, b.origin.y + b.size.height) &&
         total_order_less(b.origin.y, a.origin.y + a.size.height);
}

// The smallest bounds holding both; an empty operand gives the other one unchanged (the
// second even when it is empty too).
inline SceneBounds union_bounds(const SceneBounds& a, const SceneBounds& b) {
  if (!has_area(a)) return b;
  if (!has_area(b)) return a;
  float x0 = total_order_min(a.origin.x, b.origin.x);
  float y0 = total_order_min(a.origin.y, b.origin.y);
  float x1 = total_order_max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  float y1 = total_order_max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// The overlap of two bounds, never of negative size.
inline SceneBounds clip_to(const SceneBounds& a, const SceneBounds& b) {
  float x0 = total_order_max(a.origin.x, b.origin.x);
  float y0 = total_order_max(a.origin.y, b.origin.y);
  float x1 = total_order_min(a.origin.x + a.size.width, b.origin.x + b.size.width);
  float y1 = total_order_min(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return {{x0, y0}, {total_order_max(x1, x0) - x0, total_order_max(y1, y0) - y0}};
}

inline SceneBounds translated(SceneBounds b, float dx, float dy) {
  b.origin.x += dx;
  b.origin.y += dy;
  return b;
}

}  // namespace brix

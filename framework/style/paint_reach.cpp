/*
 * Gathers the box and its outer shadows into one covering rectangle in logical pixels, widens it
 * by a margin and tests it for overlap with the mask. Edges that are not finite, or an unusable
 * margin, answer true early.
 */
#include "framework/style/paint_reach.h"

#include <algorithm>
#include <cmath>

namespace brix {
namespace {

// The span a box covers, edges in either order.
struct Span {
  float x0, y0, x1, y1;

  static Span of(float x, float y, float width, float height) {
    return {std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
  }
  void grow(float by) {
    x0 -= by;
    y0 -= by;
    x1 += by;
    y1 += by;
  }
  void take(const Span& other) {
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
  }
  bool finite() const { return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1); }
};

}  // namespace

bool box_reaches_mask(const Bounds<Pixels>& bounds, std::span<const BoxShadow> shadows, const SceneBounds& mask,
                      float scale_factor) {
  const float x = bounds.origin.x.value, y = bounds.origin.y.value;
  const float w = bounds.size.width.value, h = bounds.size.height.value;
  Span reach = Span::of(x, y, w, h);
  for (const BoxShadow& shadow : shadows) {
    if (shadow.inset) continue;  // inside the box
    const float spread = shadow.spread_radius.value;
    // The origin moves back by the spread, so the size takes it twice to grow both sides.
    Span shape = Span::of(x + shadow.offset.x.value - spread, y + shadow.offset.y.value - spread, w + 2 * spread,
                          h + 2 * spread);
    shape.grow(3 * std::fabs(shadow.blur_radius.value));
    // Must come before take: std::min and std::max keep the old edge when the new one is NaN,
    // which would hide it.
    if (!shape.finite()) return true;
    reach.take(shape);
  }
  // Two device pixels in logical ones: 1 at scale 2. A zero scale gives infinity, caught below.
  const float margin = 2 / scale_factor;
  if (!reach.finite() || !std::isfinite(margin) || !(margin > 0)) return true;
  const float mx0 = mask.origin.x, my0 = mask.origin.y;
  const float mx1 = mx0 + mask.size.width, my1 = my0 + mask.size.height;
  if (!std::isfinite(mx0) || !std::isfinite(my0) || !std::isfinite(mx1) || !std::isfinite(my1)) return true;
  if (!(mask.size.width > 0 && mask.size.height > 0)) return false;
  reach.grow(margin);
  // Strict comparisons: a widened box that only touches the mask's edge is outside.
  return reach.x1 > mx0 && reach.x0 < mx1 && reach.y1 > my0 && reach.y0 < my1;
}

}  // namespace brix

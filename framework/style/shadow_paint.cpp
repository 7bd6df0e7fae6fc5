/*
 * Turns an element's box shadows into Shadow primitives in device pixels and offers them to the
 * scene. Both painters walk the same kind of list but take only their own entries, outer or inset,
 * and build one ShadowContext per call, so the window's mask and opacity are worked out once. A
 * shape is offset and spread in logical pixels first and then scaled and snapped, which puts its
 * edges on whole device pixels. Blur and corner radii are scaled but not rounded.
 */
#include "framework/style/shadow_paint.h"

#include <algorithm>
#include <cmath>

#include "framework/scene/bounds_ops.h"
#include "framework/scene/primitives.h"
#include "framework/scene/scene.h"

namespace brix {
namespace {

// The result covers the scaled input rather than rounding to the nearest edge. At s = 1.5, x = 1
// and width 3 give floor(1.5) = 1 and ceil(6) = 6, so the snapped width is 5.
SceneBounds snap_scene_bounds(const SceneBounds& b, float s) {
  float x = std::floor(b.origin.x * s);
  float y = std::floor(b.origin.y * s);
  // Written as a negation so that a NaN side, which fails any comparison, gives an empty rectangle
  // too. The snapped origin is kept.
  if (!(b.size.width > 0 && b.size.height > 0)) return {{x, y}, {0, 0}};
  float right = std::fmax(std::ceil((b.origin.x + b.size.width) * s), x);
  float bottom = std::fmax(std::ceil((b.origin.y + b.size.height) * s), y);
  return {{x, y}, {right - x, bottom - y}};
}

Corners<float> scaled(const Corners<Pixels>& r, float s) {
  return {r.top_left.value * s, r.top_right.value * s, r.bottom_right.value * s, r.bottom_left.value * s};
}

// What every shadow of one element shares: the snapped content mask and the opacity.
struct ShadowContext {
  float scale;
  ContentMask mask;
  float opacity;

  explicit ShadowContext(const QuadPaintContext& window)
      : scale(window.scale_factor),
        mask{snap_scene_bounds(window.content_mask, window.scale_factor)},
        opacity(std::clamp(window.opacity, 0.0f, 1.0f)) {}

  // Only alpha changes: 0.5 under an opacity of 0.5 becomes 0.25. The clamp in the constructor
  // keeps an opacity above 1 from strengthening a shadow.
  Hsla color(Hsla c) const { return {c.h, c.s, c.l, c.a * opacity}; }
};

}  // namespace

SceneBounds snap_to_device_pixels(const Bounds<Pixels>& bounds, float scale_factor) {
  return snap_scene_bounds(scene_bounds(bounds), scale_factor);
}

void paint_shadows(Scene& scene, const QuadPaintContext& window, const Bounds<Pixels>& bounds,
                   const Corners<Pixels>& corner_radii, std::span<const BoxShadow> shadows) {
  if (shadows.empty()) return;  // most boxes: no mask to snap
  ShadowContext cx(window);
  for (const BoxShadow& shadow : shadows) {
    if (shadow.inset) continue;
    float spread = shadow.spread_radius.value;
    SceneBounds shape = snap_scene_bounds({{bounds.origin.x.value + shadow.offset.x.value - spread,
                                            bounds.origin.y.value + shadow.offset.y.value - spread},
                                           {bounds.size.width.value + 2 * spread, bounds.size.height.value + 2 * spread}},
                                          cx.scale);
    // A negative spread can use up the box: a width of 10 with a spread of -5 leaves 0.
    if (!(shape.size.width > 0 && shape.size.height > 0)) continue;
    float blur = shadow.blur_radius.value * cx.scale;
    Shadow primitive;
    // The drawn area reaches three blur radii past the shape on each side, hence 6 on the sizes. A
    // blur of 4 at scale 2 is 8 device pixels, so each side gains 24 and the width 48.
    primitive.bounds = {{shape.origin.x - 3 * blur, shape.origin.y - 3 * blur},
                        {shape.size.width + 6 * blur, shape.size.height + 6 * blur}};
    primitive.blur_radius = blur;
    primitive.content_mask = cx.mask;
    primitive.color = cx.color(shadow.color);
    primitive.shape_bounds = shape;
    // The box's own radii, whatever the spread; the inset painter does subtract the spread from
    // its hole's radii.
    primitive.shape_corner_radii = scaled(corner_radii, cx.scale);
    primitive.inset = 0;
    scene.offer_and_insert(primitive);
  }
}

void paint_inset_shadows(Scene& scene, const QuadPaintContext& window, const Bounds<Pixels>& bounds,
                         const Corners<Pixels>& corner_radii, std::span<const BoxShadow> shadows) {
  // Tested before the context is built, so a list of outer shadows costs no snapping here.
  if (std::none_of(shadows.begin(), shadows.end(), [](const BoxShadow& s) { return s.inset; })) return;
  ShadowContext cx(window);
  SceneBounds element = snap_to_device_pixels(bounds, cx.scale);
  for (const BoxShadow& shadow : shadows) {
    if (!shadow.inset) continue;
    float spread = shadow.spread_radius.value;
    // A positive spread moves each edge inward: width 100 with spread 10 leaves 80. From spread 50
    // on, nothing is left and snapping returns a zero size.
    SceneBounds hole = snap_scene_bounds({{bounds.origin.x.value + shadow.offset.x.value + spread,
                                           bounds.origin.y.value + shadow.offset.y.value + spread},
                                          {bounds.size.width.value - 2 * spread, bounds.size.height.value - 2 * spread}},
                                         cx.scale);
    // The spread comes off before scaling and stops at a square corner: radius 8 with spread 3 at
    // scale 2 gives 10, radius 3 with spread 8 gives 0.
    auto hole_radius = [&](Pixels r) { return std::fmax(r.value - spread, 0.0f) * cx.scale; };
    Shadow primitive;
    // Unlike an outer shadow, the bounds get no margin for the blur; the moved and shrunken hole
    // travels separately in shape_bounds.
    primitive.bounds = element;
    primitive.corner_radii = scaled(corner_radii, cx.scale);
    primitive.blur_radius = shadow.blur_radius.value * cx.scale;
    primitive.content_mask = cx.mask;
    primitive.color = cx.color(shadow.color);
    primitive.shape_bounds = hole;
    primitive.shape_corner_radii = {hole_radius(corner_radii.top_left), hole_radius(corner_radii.top_right),
                                    hole_radius(corner_radii.bottom_right), hole_radius(corner_radii.bottom_left)};
    primitive.inset = 1;
    scene.offer_and_insert(primitive);
  }
}

}  // namespace brix

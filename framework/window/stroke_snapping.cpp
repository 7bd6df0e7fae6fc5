/*
 * Turns an underline in logical pixels into one in device pixels, scaling and rounding its origin,
 * width and thickness separately.
 */
#include "framework/window/stroke_snapping.h"

#include <algorithm>

#include "framework/geometry/floats.h"
#include "framework/scene/snapped_quad.h"

namespace brix {

namespace {

// Zero stays zero; anything else covers at least one device pixel.
float device_extent(float logical, float s) {
  if (logical == 0) return 0;
  // At scale 2, a thickness of 0.2 becomes 0.4, rounds to 0 and is raised to 1. A negative length
  // counts as 0 before scaling but isn't equal to zero, so it gives 1 as well.
  return std::max(round_half_toward_zero(std::max(logical, 0.0f) * s), 1.0f);
}

}  // namespace

Underline snap_stroke_to_device_pixels(Point<Pixels> origin, Pixels width, const UnderlineStyle& style,
                                       float scale_factor, float element_opacity, const ContentMask& content_mask) {
  float s = scale_factor;
  float thickness = device_extent(style.thickness.value, s);
  Underline underline;
  underline.bounds = {{round_half_toward_zero(origin.x.value * s), round_half_toward_zero(origin.y.value * s)},
                      {device_extent(width.value, s), style.wavy ? thickness * 3 : thickness}};
  underline.thickness = thickness;
  // A style without a colour gets alpha 0, which the opacity can't raise.
  underline.color = style.color.value_or(Hsla{0, 0, 0, 0});
  underline.color.a *= std::clamp(element_opacity, 0.0f, 1.0f);
  underline.content_mask = outward_device_mask(content_mask.bounds, s);
  underline.wavy = style.wavy ? 1 : 0;
  return underline;
}

}  // namespace brix

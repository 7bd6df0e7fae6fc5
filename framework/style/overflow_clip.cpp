/*
 * Turns a style's corner radii and border widths into plain floats in logical pixels and leaves
 * the choice between a clip and nullopt to rounded_clip_inside_borders.
 */
#include "framework/style/overflow_clip.h"

namespace brix {

std::optional<RoundedClip> overflow_clip(const Style& style, const Bounds<Pixels>& bounds, Pixels rem_size,
                                         float scale_factor) {
  // Clip, Hidden and Scroll count alike, so the two axes may differ.
  bool clips_both_axes = style.overflow.x != Overflow::Visible && style.overflow.y != Overflow::Visible;
  auto px = [rem_size](const AbsoluteLength& length) { return length.to_pixels(rem_size).value; };
  const Corners<AbsoluteLength>& r = style.corner_radii;
  const Edges<AbsoluteLength>& b = style.border_widths;
  // Both lists are positional: corners run clockwise from the top left, sides clockwise from the
  // top.
  return rounded_clip_inside_borders(
      clips_both_axes, {px(r.top_left), px(r.top_right), px(r.bottom_right), px(r.bottom_left)},
      {px(b.top), px(b.right), px(b.bottom), px(b.left)},
      {{bounds.origin.x.value, bounds.origin.y.value}, {bounds.size.width.value, bounds.size.height.value}},
      scale_factor);
}

}  // namespace brix

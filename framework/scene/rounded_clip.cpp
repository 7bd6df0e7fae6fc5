/*
 * Works out the rounded clip inside a box's borders, subtracting borders in logical pixels and
 * scaling the results to device pixels, and records the opening and closing of clips as operations
 * in the scene.
 */
#include "framework/scene/rounded_clip.h"

#include <algorithm>

#include "base/numeric.h"
#include "framework/scene/scene.h"

namespace brix {

std::optional<RoundedClip> rounded_clip_inside_borders(bool clips_both_axes, const Corners<float>& corner_radii,
                                         const Edges<float>& border_widths, const SceneBounds& bounds,
                                         float scale_factor) {
  if (!clips_both_axes) return std::nullopt;
  float limit = std::min(bounds.size.width, bounds.size.height) / 2;
  auto clamp = [limit](float r) { return base::float_min(r, limit); };
  float tl = clamp(corner_radii.top_left), tr = clamp(corner_radii.top_right);
  float br = clamp(corner_radii.bottom_right), bl = clamp(corner_radii.bottom_left);
  // An empty box clamps its radii to zero or below and ends here. The negated test also turns away
  // a NaN maximum.
  if (!(std::max({tl, tr, br, bl}) > 0)) return std::nullopt;

  const Edges<float>& b = border_widths;
  auto inner = [](float radius, float border) { return base::float_max(radius - border, 0.0f); };
  float s = scale_factor;
  RoundedClip clip;
  // Horizontal then vertical radius per corner: a radius of 8 beside a left border of 3 and a top
  // border of 10 gives 5 and 0, a square inner corner.
  float radii[8] = {inner(tl, b.left), inner(tl, b.top),    inner(tr, b.right), inner(tr, b.top),
                    inner(br, b.right), inner(br, b.bottom), inner(bl, b.left), inner(bl, b.bottom)};
  for (int i = 0; i < 8; ++i) clip.corner_radii[i] = radii[i] * s;
  clip.bounds = {{(bounds.origin.x + b.left) * s, (bounds.origin.y + b.top) * s},
                 {base::float_max(bounds.size.width - b.left - b.right, 0.0f) * s,
                  base::float_max(bounds.size.height - b.top - b.bottom, 0.0f) * s}};
  return clip;
}

void open_rounded_clip(Scene& scene, const RoundedClip& clip) {
  scene.push_rounded_clip({RoundedClipAction::Open, clip});
}

void close_rounded_clip(Scene& scene, const RoundedClip& clip) {
  scene.push_rounded_clip({RoundedClipAction::Close, clip});
}

}  // namespace brix

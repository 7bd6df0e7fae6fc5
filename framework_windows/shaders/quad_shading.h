#pragma once

#include "framework/scene/primitives.h"
#include "framework_windows/shaders/shader_math.h"
#include "host/gpu/lane_math.h"
#include "host/gpu/program.h"

// What the quad pixel program computes for one pixel, before clip shapes.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

// A quad drawn as one flat colour: solid fill, no corner radii, no borders.
bool is_plain_solid_rectangle(const brix::Quad& quad);
// A plain solid rectangle that is also opaque: the opaque pre-pass draws it.
bool is_solid_opaque(const brix::Quad& quad);

// A rectangle of an opaque quad with a solid fill inside which every pixel centre lies in the
// quad's interior, where shade_quad gives the fill alone: the quad itself when it is a plain
// rectangle; otherwise the larger arm of the cross between its corners, kept a pixel inside the
// border's inner edge and the corners. Empty when the quad is not opaque or has no such arm.
brix::SceneBounds opaque_interior(const brix::Quad& quad);

// Coverage of a dashed border at the pixel centre (px, py): dashes of two border widths and
// gaps of one, stretched so that whole periods fill each side, or the whole rounded outline.
float dash_coverage(const brix::Quad& quad, float px, float py);

// The quad's colour at the pixel centre (px, py): fill, border and outer edge; `fill` is the
// quad's background over its bounds, `stops` and `border` are what the vertex program passes
// (the fill stops and the border's RGBA).
Rgba shade_quad(const brix::Quad& quad, const BoxFill& fill, const FillStops& stops, const Rgba& border, float px,
                float py);

// The colours of lanes of a quad with a solid fill and a solid border, one channel per vector
// (r, g, b, a): each lane exactly shade_quad's colour for its pixel centre, `fill` and `border`
// being the lanes' fill and border colours.
struct QuadLanes {
  host::gpu::LaneF channel[4];
};
QuadLanes shade_solid_quad(const brix::Quad& quad, const host::gpu::LaneF (&fill)[4],
                           const host::gpu::LaneF (&border)[4], host::gpu::LaneF px, host::gpu::LaneF py);

// Where lanes lie in a quad, as shade_quad works it out: the offset from the centre, the
// corner radius and border widths of each lane's quadrant (a side without a border counts as
// -0.5 wide), the distances from the border's inner edge (i) and from the corner circles'
// centres (q), and the lanes inside the inner edge and away from the corners, where
// shade_quad gives the fill alone. Inline, as the quad program asks it for every lane batch.
struct QuadLanePlaces {
  host::gpu::LaneF r, bx, by, ix, iy, qx, qy;
  host::gpu::LaneI interior;
};
inline QuadLanePlaces quad_lane_places(const brix::Quad& quad, host::gpu::LaneF px, host::gpu::LaneF py) {
  using host::gpu::LaneF;
  using host::gpu::LaneI;
  using host::gpu::lanes::abs;
  using host::gpu::lanes::select;
  const brix::SceneBounds& box = quad.bounds;
  const float half_w = box.size.width * 0.5f, half_h = box.size.height * 0.5f;
  const LaneF x = px - (box.origin.x + half_w), y = py - (box.origin.y + half_h);
  const LaneI left = x < 0.0f, upper = y < 0.0f;
  const brix::Corners<float>& radii = quad.corner_radii;
  QuadLanePlaces p;
  p.r = select(left, select(upper, LaneF{} + radii.top_left, LaneF{} + radii.bottom_left),
               select(upper, LaneF{} + radii.top_right, LaneF{} + radii.bottom_right));
  const brix::Edges<float>& widths = quad.border_widths;
  const auto width_or_outside = [](float w) { return w == 0.0f ? -0.5f : w; };
  p.bx = select(left, LaneF{} + width_or_outside(widths.left), LaneF{} + width_or_outside(widths.right));
  p.by = select(upper, LaneF{} + width_or_outside(widths.top), LaneF{} + width_or_outside(widths.bottom));
  p.ix = abs(x) - half_w + p.bx;
  p.iy = abs(y) - half_h + p.by;
  p.qx = abs(x) - half_w + p.r;
  p.qy = abs(y) - half_h + p.r;
  p.interior = (p.ix < -0.5f) & (p.iy < -0.5f) & ~((p.qx >= 0.0f) & (p.qy >= 0.0f));
  return p;
}

inline host::gpu::LaneI quad_interior(const brix::Quad& quad, host::gpu::LaneF px, host::gpu::LaneF py) {
  return quad_lane_places(quad, px, py).interior;
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

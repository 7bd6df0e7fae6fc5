/*
 * Works out the colour of a quad's pixel from its fill, border, corner radii and outer edge, one
 * pixel at a time in shade_quad and a vector of lanes at a time in shade_solid_quad. Both fold the
 * point into one quadrant about the centre, measure signed distances to the outer outline and to
 * the border's inner edge, and blend the border over the fill by them. opaque_interior relies on
 * the same fill-only test, so a change to that test, or to the -0.5 given to a side without a
 * border, must reach all three and quad_lane_places.
 */
#include "framework_windows/shaders/quad_shading.h"

#include <algorithm>
#include <cmath>

#include "host/gpu/lane_math.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

constexpr float pi = 3.14159265358979f;
// Half a dash in units: a dash is two border widths, so two thirds of a unit, and the gap is the
// remaining third.
constexpr float third = 1.0f / 3.0f;

// Border lengths are counted in units of three border widths.
float unit_factor(float width) { return width > 0.0f ? 1.0f / (3.0f * width) : 0.0f; }

// A corner's unit: the smaller of its two sides' factors, or the one that is not zero.
float corner_unit(float a, float b) {
  // A zero factor marks a side without a border and must not win the minimum. Widths 2 and 4 give
  // 1/6 and 1/12, and the arc between them is counted in 1/12, the wider border's unit.
  if (a == 0.0f) return b;
  if (b == 0.0f) return a;
  return std::min(a, b);
}

// Coverage at place t of a row of dashes repeating every s units, the first centred on t = 1/3 so
// that it starts at 0. pos is the offset from the nearest dash's centre, and dividing by unit,
// which must not be zero, turns it into pixels. For width 2 and s = 1, t = 1/3 lies 2 pixels
// inside a dash and t = 5/6 lies 1 pixel outside, in mid-gap.
float dash_at(float t, float s, float unit) {
  const float pos = std::fmod((s / 2.0f + t - third) / s, 1.0f) * s - s / 2.0f;
  const float distance = (std::fabs(pos) - third) / unit;
  return edge_coverage(distance);
}

bool all_zero(const brix::Corners<float>& r) {
  return r.top_left == 0.0f && r.top_right == 0.0f && r.bottom_right == 0.0f && r.bottom_left == 0.0f;
}

bool all_zero(const brix::Edges<float>& e) {
  return e.top == 0.0f && e.right == 0.0f && e.bottom == 0.0f && e.left == 0.0f;
}

float square_dash_coverage(const brix::Quad& quad, float px, float py) {
  const brix::SceneBounds& box = quad.bounds;
  const float half_w = box.size.width * 0.5f, half_h = box.size.height * 0.5f;
  const float qx = std::fabs(px - (box.origin.x + half_w)) - half_w;
  const float qy = std::fabs(py - (box.origin.y + half_h)) - half_h;
  const brix::Edges<float>& widths = quad.border_widths;
  float unit, t, n;
  // Inside the quad both are negative, and the one nearer zero names the nearer pair of sides; a
  // tie goes to left and right.
  if (qx < qy) {
    unit = unit_factor(std::max(widths.top, widths.bottom));
    t = (px - box.origin.x) * unit;
    n = box.size.width * unit - 2.0f / 3.0f;
  } else {
    unit = unit_factor(std::max(widths.left, widths.right));
    t = (py - box.origin.y) * unit;
    n = box.size.height * unit - 2.0f / 3.0f;
  }
  // n leaves out one dash, so the side both starts and ends with a full one. Width 2 and 103
  // pixels give n = 103/6 - 2/3 = 16.5, hence 16 periods of 1.03125 units, and the last dash spans
  // pixels 99 to 103.
  if (n >= 1.0f) return dash_at(t, n / std::floor(n), unit);
  // Up to four border widths there is no room for a gap between two end dashes. A pair of sides
  // without borders also ends here, with n = -2/3, before dash_at could divide by its zero unit.
  if (n <= 2.0f / 3.0f) return 1.0f;
  return dash_at(t, n, unit);
}

float rounded_dash_coverage(const brix::Quad& quad, float px, float py) {
  const brix::SceneBounds& box = quad.bounds;
  const brix::Corners<float>& r = quad.corner_radii;
  const brix::Edges<float>& widths = quad.border_widths;
  const float w = box.size.width, h = box.size.height;
  const float u_top = unit_factor(widths.top), u_right = unit_factor(widths.right);
  const float u_bottom = unit_factor(widths.bottom), u_left = unit_factor(widths.left);
  const float u_tr = corner_unit(u_top, u_right), u_br = corner_unit(u_right, u_bottom);
  const float u_bl = corner_unit(u_bottom, u_left), u_tl = corner_unit(u_left, u_top);
  // The outline clockwise from the top side's straight part: where each part starts.
  const float top = (w - r.top_left - r.top_right) * u_top;
  const float arc_tr = pi / 2.0f * r.top_right * u_tr;
  const float right = (h - r.top_right - r.bottom_right) * u_right;
  const float arc_br = pi / 2.0f * r.bottom_right * u_br;
  const float bottom = (w - r.bottom_right - r.bottom_left) * u_bottom;
  const float arc_bl = pi / 2.0f * r.bottom_left * u_bl;
  const float left = (h - r.bottom_left - r.top_left) * u_left;
  const float arc_tl = pi / 2.0f * r.top_left * u_tl;
  const float start_right = top + arc_tr;
  const float start_bottom = start_right + right + arc_br;
  const float start_left = start_bottom + bottom + arc_bl;
  // The outline closes on itself, so no end dash is taken off. A 40 by 30 quad with radius 5 and
  // width 2 has n = 2 * 5 + 2 * 3.333 + 4 * 1.309 = 21.9, which makes 21 periods of about 1.043
  // units.
  const float n = start_left + left + arc_tl;

  const float half_w = w * 0.5f, half_h = h * 0.5f;
  const float x = px - (box.origin.x + half_w), y = py - (box.origin.y + half_h);
  float radius, corner_u;
  if (x < 0.0f) {
    radius = y < 0.0f ? r.top_left : r.bottom_left;
    corner_u = y < 0.0f ? u_tl : u_bl;
  } else {
    radius = y < 0.0f ? r.top_right : r.bottom_right;
    corner_u = y < 0.0f ? u_tr : u_br;
  }
  const float qx = std::fabs(x) - half_w + radius, qy = std::fabs(y) - half_h + radius;
  float t, unit;
  if (radius > 0.0f && qx >= 0.0f && qy >= 0.0f) {
    // In a corner: the angle runs from the vertical side (0) to the horizontal one (pi / 2).
    const float walked = radius * std::atan2(qy, qx) * corner_u;
    unit = corner_u;
    // Going clockwise, the top-right and bottom-left arcs end at a vertical side, where the angle
    // is 0, so they count back from the next straight part. The other two arcs start at one and
    // count forward.
    if (x >= 0.0f && y < 0.0f) {
      t = start_right - walked;
    } else if (x >= 0.0f) {
      t = start_right + right + walked;
    } else if (y >= 0.0f) {
      t = start_left - walked;
    } else {
      t = start_left + left + walked;
    }
  } else {
    const float ex = std::fabs(x) - half_w, ey = std::fabs(y) - half_h;
    if (ex < ey) {
      if (y < 0.0f) {
        unit = u_top;
        t = (px - (box.origin.x + r.top_left)) * u_top;
      } else {
        unit = u_bottom;
        t = start_bottom + (box.origin.x + w - r.bottom_right - px) * u_bottom;
      }
    } else if (x >= 0.0f) {
      unit = u_right;
      t = start_right + (py - (box.origin.y + r.top_right)) * u_right;
    } else {
      unit = u_left;
      t = start_left + (box.origin.y + h - r.bottom_left - py) * u_left;
    }
  }
  if (n < 1.0f) return 1.0f;
  return dash_at(t, n / std::floor(n), unit);
}

}  // namespace

bool is_plain_solid_rectangle(const brix::Quad& quad) {
  return quad.background.tag == brix::BackgroundTag::Solid && all_zero(quad.corner_radii) &&
         all_zero(quad.border_widths);
}

// quad_vertex_program can drop such a quad from the main pass, so the pre-pass has to cover it
// whole; opaque_interior returns its full bounds for that reason.
bool is_solid_opaque(const brix::Quad& quad) {
  return is_plain_solid_rectangle(quad) && quad.background.solid.a >= 1.0f;
}

brix::SceneBounds opaque_interior(const brix::Quad& quad) {
  if (quad.background.tag != brix::BackgroundTag::Solid || !(quad.background.solid.a >= 1.0f)) return {};
  if (is_plain_solid_rectangle(quad)) return quad.bounds;
  const brix::Edges<float>& b = quad.border_widths;
  const brix::Corners<float>& r = quad.corner_radii;
  const float values[] = {b.top, b.right, b.bottom, b.left, r.top_left, r.top_right, r.bottom_right, r.bottom_left};
  // std::max can pass over a NaN, depending on the argument order, and leave the insets too small.
  for (float v : values) {
    if (!std::isfinite(v)) return {};
  }
  // From an outer edge to a pixel inside the border's inner edge (a side without a border
  // counts as -0.5 wide, as shade_quad counts it), and to a pixel past the corners.
  const auto past_border = [](float w) { return (w == 0.0f ? -0.5f : w) + 1.5f; };
  // The fill-only test of shade_quad needs a centre more than width + 0.5 from the edge, and 1.5
  // adds one more pixel: a border of 2 gives 3.5, no border gives 1.
  const float side_x = std::max(past_border(b.left), past_border(b.right));
  const float side_y = std::max(past_border(b.top), past_border(b.bottom));
  const float corner = std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left}) + 1.0f;
  const brix::SceneBounds& box = quad.bounds;
  const auto arm = [&](float inset_x, float inset_y) {
    const float w = box.size.width - 2.0f * inset_x, h = box.size.height - 2.0f * inset_y;
    // Two negative lengths would multiply to a positive area and could win the comparison below.
    if (!(w > 0.0f && h > 0.0f)) return brix::SceneBounds{};
    return brix::SceneBounds{{box.origin.x + inset_x, box.origin.y + inset_y}, {w, h}};
  };
  // A point is in a corner only when past the circle's centre on both axes, so each arm clears the
  // corners on one axis alone. For 100 by 40, radius 8 and border 2, across is 93 by 22 (2046) and
  // down is 82 by 33 (2706), so down is returned.
  const brix::SceneBounds across = arm(side_x, std::max(side_y, corner));
  const brix::SceneBounds down = arm(std::max(side_x, corner), side_y);
  const auto area = [](const brix::SceneBounds& a) { return a.size.width * a.size.height; };
  return area(across) >= area(down) ? across : down;
}

float dash_coverage(const brix::Quad& quad, float px, float py) {
  if (all_zero(quad.corner_radii)) return square_dash_coverage(quad, px, py);
  return rounded_dash_coverage(quad, px, py);
}

Rgba shade_quad(const brix::Quad& quad, const BoxFill& box_fill, const FillStops& stops, const Rgba& border, float px,
                float py) {
  const Rgba fill = box_fill.at(stops, px, py);
  const brix::SceneBounds& box = quad.bounds;
  const float half_w = box.size.width * 0.5f, half_h = box.size.height * 0.5f;
  const float x = px - (box.origin.x + half_w), y = py - (box.origin.y + half_h);
  const brix::Corners<float>& radii = quad.corner_radii;
  const float r =
      x < 0.0f ? (y < 0.0f ? radii.top_left : radii.bottom_left) : (y < 0.0f ? radii.top_right : radii.bottom_right);
  // A side without a border counts as -0.5 wide, so its inner edge lies outside the quad.
  const brix::Edges<float>& widths = quad.border_widths;
  float bx = x < 0.0f ? widths.left : widths.right;
  float by = y < 0.0f ? widths.top : widths.bottom;
  // With width 0, a centre 0.2 pixels inside a borderless edge would have ix = -0.2 and take 0.3
  // of the border's colour; with -0.5 it has -0.7 and takes none.
  if (bx == 0.0f) bx = -0.5f;
  if (by == 0.0f) by = -0.5f;

  const float ix = std::fabs(x) - half_w + bx, iy = std::fabs(y) - half_h + by;
  const float qx = std::fabs(x) - half_w + r, qy = std::fabs(y) - half_h + r;
  const bool in_corner = qx >= 0.0f && qy >= 0.0f;
  // Inside the border's inner edge and away from the corners: the fill alone.
  if (ix < -0.5f && iy < -0.5f && !in_corner) return fill;
  const float outer = rounded_box_distance(px, py, box, radii);

  // Signed distance from the border's inner edge: positive in the border, negative towards the
  // fill.
  float inner;
  if (qx <= 0.0f || qy <= 0.0f) {
    inner = std::max(ix, iy);
  } else if (ix > 0.0f || iy > 0.0f) {
    // Fully in the border, whatever the corner's curve. This case also guards the divisions below:
    // when qx is above 0 and ix is not, r exceeds bx, so rix is above zero, and likewise riy.
    inner = 1.0f;
  } else if (bx == by) {
    inner = outer + bx;
  } else {
    const float rix = std::max(r - bx, 0.0f), riy = std::max(r - by, 0.0f);
    const float ex = qx / rix, ey = qy / riy;
    // Unequal widths make the inner corner an ellipse, whose distance is approximated through its
    // mean radius. With r = 10, widths 2 and 4 and q = (4, 3), the radii are 8 and 6, ex = ey =
    // 0.5, and inner is 7 * (0.707 - 1), about -2.05.
    inner = 0.5f * (rix + riy) * (std::sqrt(ex * ex + ey * ey) - 1.0f);
  }
  Rgba color = fill;
  if (std::max(outer, -inner) < 0.5f) {
    const float border_alpha = quad.border_style == 1 ? dash_coverage(quad, px, py) * border.a : border.a;
    const float coverage = saturate(0.5f + inner) * border_alpha;
    // Colours are not premultiplied, hence the division. Fill alpha 0.5 under coverage 0.5 gives
    // alpha 0.75, made of one third fill and two thirds border.
    const float alpha = fill.a * (1.0f - coverage) + coverage;
    const float divisor = alpha == 0.0f ? 1.0f : alpha;
    color.r = (fill.r * fill.a * (1.0f - coverage) + border.r * coverage) / divisor;
    color.g = (fill.g * fill.a * (1.0f - coverage) + border.g * coverage) / divisor;
    color.b = (fill.b * fill.a * (1.0f - coverage) + border.b * coverage) / divisor;
    color.a = alpha;
  }
  color.a *= edge_coverage(outer);
  return color;
}

namespace {

using host::gpu::LaneF;
using host::gpu::LaneI;
using host::gpu::lanes::select;

// std::max and std::min per lane, with their answers for NaNs and signed zeros: the first
// argument unless the comparison picks the second.
LaneF lanes_std_max(LaneF a, LaneF b) { return select(a < b, b, a); }
LaneF lanes_std_min(LaneF a, LaneF b) { return select(b < a, b, a); }
LaneF lane_splat(float v) { return host::gpu::lanes::splat(v); }
// saturate per lane: v when 0 < v < 1, 1 above, 0 otherwise (NaN too).
LaneF lanes_saturate(LaneF v) { return select(v > 0.0f, select(v < 1.0f, v, lane_splat(1.0f)), LaneF{}); }

}  // namespace

// Each lane computes every case of shade_quad and select keeps the one that applies, so the
// arithmetic has to keep the same form and order as there. Dashes are not handled:
// quad_pixel_program comes here only when border_style is not 1.
QuadLanes shade_solid_quad(const brix::Quad& quad, const LaneF (&fill)[4], const LaneF (&border)[4], LaneF px,
                           LaneF py) {
  using host::gpu::lanes::sqrt;
  const QuadLanePlaces p = quad_lane_places(quad, px, py);
  const LaneF r = p.r, bx = p.bx, by = p.by, ix = p.ix, iy = p.iy, qx = p.qx, qy = p.qy;
  const LaneI interior = p.interior;
  // rounded_box_distance, whose x, y, r and q are the ones above.
  const LaneF zero{};
  const LaneF rounded =
      sqrt(lanes_std_max(qx, zero) * lanes_std_max(qx, zero) + lanes_std_max(qy, zero) * lanes_std_max(qy, zero)) +
      lanes_std_min(lanes_std_max(qx, qy), zero) - r;
  // A square corner takes the larger offset, not the round distance: 4 and not 5 for q = (3, 4).
  const LaneF outer = select(r == 0.0f, lanes_std_max(qx, qy), rounded);
  const LaneF rix = lanes_std_max(r - bx, zero), riy = lanes_std_max(r - by, zero);
  // Lanes with a zero radius divide by zero here, but the selects below take an earlier case for
  // them.
  const LaneF ex = qx / rix, ey = qy / riy;
  const LaneF elliptic = 0.5f * (rix + riy) * (sqrt(ex * ex + ey * ey) - 1.0f);
  const LaneF inner =
      select((qx <= 0.0f) | (qy <= 0.0f), lanes_std_max(ix, iy),
             select((ix > 0.0f) | (iy > 0.0f), lane_splat(1.0f), select(bx == by, outer + bx, elliptic)));
  const LaneI in_border = lanes_std_max(outer, -inner) < 0.5f;
  const LaneF coverage = lanes_saturate(0.5f + inner) * border[3];
  const LaneF alpha = fill[3] * (1.0f - coverage) + coverage;
  const LaneF divisor = select(alpha == 0.0f, lane_splat(1.0f), alpha);
  QuadLanes out;
  for (int c = 0; c < 3; ++c) {
    const LaneF mixed = (fill[c] * fill[3] * (1.0f - coverage) + border[c] * coverage) / divisor;
    out.channel[c] = select(in_border & ~interior, mixed, fill[c]);
  }
  const LaneF edged = select(in_border, alpha, fill[3]) * lanes_saturate(0.5f - outer);
  // Interior lanes must skip the outer edge's factor, as shade_quad returns before it. A centre
  // 0.2 pixels inside a borderless side is interior, yet its factor would be 0.7.
  out.channel[3] = select(interior, fill[3], edged);
  return out;
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

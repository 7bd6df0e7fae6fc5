#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework_windows/shaders/program_common.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/shadow_coverage_grid.h"
#include "framework_windows/shaders/shadow_shading.h"
#include "host/gpu/lane_math.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

float corner_at(const brix::Corners<float>& c, int i) {
  const float values[4] = {c.top_left, c.top_right, c.bottom_right, c.bottom_left};
  return values[i];
}

// A corner's distance (qx^e + qy^e)^(1/e), remembered by its inputs: every shadow of one size
// and blur at the same place within its pixels goes through the same (qx, qy) at its corners,
// frame after frame, and the function is pure, so a remembered value is the value itself. A
// NaN input is not remembered.
float corner_distance(float qx, float qy, float e) {
  struct Entry {
    uint32_t qx = ~0u;  // NaN bits: matches no remembered input
    uint32_t qy = 0, e = 0;
    float value = 0;
  };
  thread_local Entry entries[16384];
  if (!(qx == qx) || !(qy == qy) || !(e == e)) return std::pow(std::pow(qx, e) + std::pow(qy, e), 1.0f / e);
  uint32_t bx, by, be;
  std::memcpy(&bx, &qx, 4);
  std::memcpy(&by, &qy, 4);
  std::memcpy(&be, &e, 4);
  const uint64_t key = (uint64_t{bx} << 32 | by) * 0x9E3779B97F4A7C15ull ^ be * 0xC2B2AE3D27D4EB4Full;
  Entry& entry = entries[key >> 50];
  if (entry.qx != bx || entry.qy != by || entry.e != be) {
    entry = {bx, by, be, std::pow(std::pow(qx, e) + std::pow(qy, e), 1.0f / e)};
  }
  return entry.value;
}

bool same_bits(host::gpu::LaneF a, host::gpu::LaneF b) {
  return host::gpu::lanes::all(host::gpu::LaneU(a) == host::gpu::LaneU(b));
}

// scale * (erf7((d + min_side) / sigma) - erf7(d / sigma)), remembered for the last lane batch:
// wherever the top or bottom edge is the nearer one, batch after batch along a row has the
// same distances, and the same inputs give the same coverage.
host::gpu::LaneF blurred_coverage(host::gpu::LaneF d, host::gpu::LaneF min_side, host::gpu::LaneF inverse_sigma,
                                  host::gpu::LaneF scale) {
  struct Last {
    bool valid = false;
    host::gpu::LaneF d, min_side, inverse_sigma, scale, coverage;
  };
  thread_local Last last;
  if (last.valid && same_bits(d, last.d) && same_bits(min_side, last.min_side) &&
      same_bits(inverse_sigma, last.inverse_sigma) && same_bits(scale, last.scale)) {
    return last.coverage;
  }
  const host::gpu::LaneF coverage = scale * (erf7((d + min_side) * inverse_sigma) - erf7(d * inverse_sigma));
  last = {true, d, min_side, inverse_sigma, scale, coverage};
  return coverage;
}

// The blurred coverage of lanes at (x, y) from the shape's centre.
host::gpu::LaneF blurred_shape_coverage(const ShadowLanes& p, host::gpu::LaneF x, host::gpu::LaneF y) {
  using host::gpu::lane_count;
  using host::gpu::LaneF;
  using host::gpu::LaneI;
  using host::gpu::lanes::abs;
  using host::gpu::lanes::select;
  // The corner of each lane's quadrant: top-left, top-right, bottom-right, bottom-left.
  const LaneI left = x < 0.0f, upper = y < 0.0f;
  const auto corner = [&](const LaneF(&v)[4]) {
    return select(left, select(upper, v[0], v[3]), select(upper, v[1], v[2]));
  };
  const LaneF r1 = corner(p.r1), e = corner(p.exponent), scale = corner(p.scale);
  const LaneF qx = abs(x) - (p.half_width - r1), qy = abs(y) - (p.half_height - r1);
  // std::max(q, 0) and std::min(q, 0): q unless it is below (above) zero.
  const LaneF zero{};
  LaneF d = select(qx < 0.0f, zero, qx) + select(qy < 0.0f, zero, qy);
  const LaneI in_corner = (qx > 0.0f) & (qy > 0.0f);
  if (host::gpu::lanes::any(in_corner)) {
    for (int i = 0; i < lane_count; ++i) {
      if (in_corner[i]) d[i] = corner_distance(qx[i], qy[i], e[i]);
    }
  }
  const LaneF larger = select(qx < qy, qy, qx);
  d = d + select(0.0f < larger, zero, larger) - r1;
  return blurred_coverage(d, p.min_side, p.inverse_sigma, scale);
}

// Varyings: colour (0-3), half sizes, 1 / sigma and the smaller side (4-7), r1 (8-11),
// exponents (12-15), scales (16-19). Flat: record index.
constexpr int color_at = 0, params_at = 4, r1_at = 8, exponent_at = 12, scale_at = 16;

[[maybe_unused]] void shadow_vertex_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
  const uint32_t index = batch_start(r) + in.instance_id;
  const brix::Shadow& shadow = r.structured_ref<brix::Shadow>(instances_slot, index);
  out.position = rect_corner(r, in, visible_rect(shadow.bounds, shadow.content_mask.bounds), 0.0f);
  out.flat[0] = index;
  put_color(out, color_at, hsla_to_rgba(shadow.color));
  const ShadowParams p = shadow_params(shadow);
  out.varying[params_at] = p.half_width;
  out.varying[params_at + 1] = p.half_height;
  out.varying[params_at + 2] = p.inverse_sigma;
  out.varying[params_at + 3] = p.min_side;
  for (int c = 0; c < 4; ++c) {
    out.varying[r1_at + c] = p.r1[c];
    out.varying[exponent_at + c] = p.exponent[c];
    out.varying[scale_at + c] = p.scale[c];
  }
}

void shadow_pixel_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const ClipShapes clips(r, in);
  const brix::Shadow& shadow = r.structured_ref<brix::Shadow>(instances_slot, in.flat[0]);
  ShadowLanes p;
  p.half_width = in.varying[params_at];
  p.half_height = in.varying[params_at + 1];
  p.inverse_sigma = in.varying[params_at + 2];
  p.min_side = in.varying[params_at + 3];
  for (int c = 0; c < 4; ++c) {
    p.r1[c] = in.varying[r1_at + c];
    p.exponent[c] = in.varying[exponent_at + c];
    p.scale[c] = in.varying[scale_at + c];
  }
  const host::gpu::LaneF alpha = shadow_alpha(shadow, p, in.x, in.y);
  for (int c = 0; c < 3; ++c) out.target0[c] = in.varying[color_at + c];
  if (!clips.enabled()) {
    out.target0[3] = in.varying[color_at + 3] * alpha;
    return;
  }
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] != 0) out.target0[3][i] = in.varying[color_at + 3][i] * (alpha[i] * clips.at(in.x[i], in.y[i]));
  }
}

}  // namespace

ShadowParams shadow_params(const brix::Shadow& shadow) {
  const float w = shadow.shape_bounds.size.width, h = shadow.shape_bounds.size.height;
  const float s = std::max(shadow.blur_radius * 1.41421f, 1e-6f);
  const float m = std::min(w, h);
  const float rmax = m / 2.0f;
  const float ew = w / (2.0f * s), eh = h / (2.0f * s);
  const float delta = 1.25f * s * (std::exp(-(ew * ew)) - std::exp(-(eh * eh)));
  const float w2 = w + std::min(delta, 0.0f);
  const float h2 = h - std::max(delta, 0.0f);
  ShadowParams p;
  p.half_width = w2 / 2.0f;
  p.half_height = h2 / 2.0f;
  p.inverse_sigma = 1.0f / s;
  p.min_side = m;
  for (int c = 0; c < 4; ++c) {
    const float rc = corner_at(shadow.shape_corner_radii, c);
    const float r0 = std::min(std::sqrt(rc * rc + 1.3225f * s * s), rmax);
    const float r1 = std::min(std::sqrt(rc * rc + 4.0f * s * s), rmax);
    p.r1[c] = r1;
    p.exponent[c] = 2.0f * r1 / r0;
    p.scale[c] = 0.5f * erf7((std::max(w2, h2) - 0.5f * rc) * 0.5f / s);
  }
  return p;
}

float shadow_alpha(const brix::Shadow& shadow, const ShadowParams& params, float px, float py) {
  ShadowLanes lanes;
  const auto splat = host::gpu::lanes::splat;
  lanes.half_width = splat(params.half_width);
  lanes.half_height = splat(params.half_height);
  lanes.inverse_sigma = splat(params.inverse_sigma);
  lanes.min_side = splat(params.min_side);
  for (int c = 0; c < 4; ++c) {
    lanes.r1[c] = splat(params.r1[c]);
    lanes.exponent[c] = splat(params.exponent[c]);
    lanes.scale[c] = splat(params.scale[c]);
  }
  return shadow_alpha(shadow, lanes, splat(px), splat(py))[0];
}

host::gpu::LaneF shadow_alpha(const brix::Shadow& shadow, const ShadowLanes& p, host::gpu::LaneF px,
                              host::gpu::LaneF py) {
  using host::gpu::lane_count;
  using host::gpu::LaneF;
  LaneF coverage;
  if (shadow.blur_radius == 0.0f) {
    for (int i = 0; i < lane_count; ++i) {
      coverage[i] = rounded_box_coverage(px[i], py[i], shadow.shape_bounds, shadow.shape_corner_radii);
    }
  } else {
    const brix::SceneBounds& shape = shadow.shape_bounds;
    const LaneF x = px - (shape.origin.x + shape.size.width * 0.5f);
    const LaneF y = py - (shape.origin.y + shape.size.height * 0.5f);
    const auto blurred = [&] { return blurred_shape_coverage(p, x, y); };
    // Pixel centres of a row of the window are remembered; other places are computed.
    constexpr float reach = 1048576.0f;
    if (px[0] >= -reach && px[0] <= reach && py[0] >= -reach && py[0] <= reach) {
      coverage = ShadowCoverageGrid::coverage(shadow, p, x, y, int32_t(std::floor(px[0])), int32_t(std::floor(py[0])),
                                              blurred);
    } else {
      coverage = blurred();
    }
  }
  if (shadow.inset == 0) return coverage;
  LaneF inside;
  for (int i = 0; i < lane_count; ++i)
    inside[i] = rounded_box_coverage(px[i], py[i], shadow.bounds, shadow.corner_radii);
  return inside * (1.0f - coverage);
}

void add_shadow_programs(host::gpu::ProgramLibrary& library) {
  library.add_pixel(shadow_pixel, shadow_pixel_program);
  // Vertex programs run on any processor: the four-lane build adds them.
  if constexpr (!host::gpu::wide_lane_build) {
    library.add_vertex(shadow_vertex, {shadow_vertex_program, 20, 1, 0});
  }
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

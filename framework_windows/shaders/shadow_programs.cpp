#include <algorithm>
#include <cmath>

#include "framework_windows/shaders/program_common.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/shadow_shading.h"

namespace brix_windows::shaders {
namespace {

float corner_at(const brix::Corners<float>& c, int i) {
  const float values[4] = {c.top_left, c.top_right, c.bottom_right, c.bottom_left};
  return values[i];
}

// Corner index of a point relative to a centre: top-left, top-right, bottom-right, bottom-left.
int quadrant(float x, float y) {
  if (x < 0.0f) return y < 0.0f ? 0 : 3;
  return y < 0.0f ? 1 : 2;
}

// Varyings: colour (0-3), half sizes, 1 / sigma and the smaller side (4-7), r1 (8-11),
// exponents (12-15), scales (16-19). Flat: record index.
constexpr int color_at = 0, params_at = 4, r1_at = 8, exponent_at = 12, scale_at = 16;

void shadow_vertex_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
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
  const ClipShapes clips(r);
  const brix::Shadow& shadow = r.structured_ref<brix::Shadow>(instances_slot, in.flat[0]);
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] == 0) continue;
    ShadowParams p;
    p.half_width = in.varying[params_at][i];
    p.half_height = in.varying[params_at + 1][i];
    p.inverse_sigma = in.varying[params_at + 2][i];
    p.min_side = in.varying[params_at + 3][i];
    for (int c = 0; c < 4; ++c) {
      p.r1[c] = in.varying[r1_at + c][i];
      p.exponent[c] = in.varying[exponent_at + c][i];
      p.scale[c] = in.varying[scale_at + c][i];
    }
    Rgba color = lane_color(in, color_at, i);
    color.a *= shadow_alpha(shadow, p, in.x[i], in.y[i]) * clips.at(in.x[i], in.y[i]);
    set_target0(out, i, color);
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

float shadow_alpha(const brix::Shadow& shadow, const ShadowParams& p, float px, float py) {
  float coverage;
  if (shadow.blur_radius == 0.0f) {
    coverage = rounded_box_coverage(px, py, shadow.shape_bounds, shadow.shape_corner_radii);
  } else {
    const brix::SceneBounds& shape = shadow.shape_bounds;
    const float x = px - (shape.origin.x + shape.size.width * 0.5f);
    const float y = py - (shape.origin.y + shape.size.height * 0.5f);
    const int c = quadrant(x, y);
    const float r1 = p.r1[c], e = p.exponent[c];
    const float qx = std::fabs(x) - (p.half_width - r1), qy = std::fabs(y) - (p.half_height - r1);
    float d;
    if (qx > 0.0f && qy > 0.0f) {
      d = std::pow(std::pow(qx, e) + std::pow(qy, e), 1.0f / e);
    } else {
      d = std::max(qx, 0.0f) + std::max(qy, 0.0f);
    }
    d = d + std::min(std::max(qx, qy), 0.0f) - r1;
    coverage = p.scale[c] * (erf7((d + p.min_side) * p.inverse_sigma) - erf7(d * p.inverse_sigma));
  }
  if (shadow.inset == 0) return coverage;
  return rounded_box_coverage(px, py, shadow.bounds, shadow.corner_radii) * (1.0f - coverage);
}

void add_shadow_programs(host::gpu::ProgramLibrary& library) {
  library.add_vertex(shadow_vertex, {shadow_vertex_program, 20, 1, 0});
  library.add_pixel(shadow_pixel, {shadow_pixel_program});
}

}  // namespace brix_windows::shaders

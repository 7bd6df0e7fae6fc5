#pragma once

#include <algorithm>
#include <cstdint>

#include "framework/scene/primitives.h"
#include "framework_windows/shaders/gpu_params.h"
#include "framework_windows/shaders/shader_math.h"
#include "host/gpu/program.h"

// Helpers of the vertex and pixel programs: record indices, corners, clip space and the
// passing of colours between the stages.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

using host::gpu::PixelLanes;
using host::gpu::PixelOutput;
using host::gpu::StageResources;
using host::gpu::VertexInput;
using host::gpu::VertexOutput;

inline constexpr uint32_t index_flag = 0x80000000u;

inline uint32_t batch_start(const StageResources& r) { return r.constant<uint32_t>(batch_params_slot, 0); }

// The unit-square corner of a vertex of the 4-vertex strip.
inline float corner_x(const VertexInput& in) { return float(in.vertex_id & 1u); }
inline float corner_y(const VertexInput& in) { return float((in.vertex_id >> 1) & 1u); }

// A point in window pixels to clip space.
inline host::gpu::Float4 clip_position(const StageResources& r, float x, float y, float z) {
  const float width = r.constant<float>(global_params_slot, 16);
  const float height = r.constant<float>(global_params_slot, 20);
  return {x / width * 2.0f - 1.0f, y / height * -2.0f + 1.0f, z, 1.0f};
}

// bounds ∩ mask, its size clamped at zero.
inline brix::SceneBounds visible_rect(const brix::SceneBounds& bounds, const brix::SceneBounds& mask) {
  const float x0 = std::max(bounds.origin.x, mask.origin.x), y0 = std::max(bounds.origin.y, mask.origin.y);
  const float x1 = std::min(bounds.origin.x + bounds.size.width, mask.origin.x + mask.size.width);
  const float y1 = std::min(bounds.origin.y + bounds.size.height, mask.origin.y + mask.size.height);
  return {{x0, y0}, {std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)}};
}

// The corner of a rectangle for this vertex, at depth z.
inline host::gpu::Float4 rect_corner(const StageResources& r, const VertexInput& in, const brix::SceneBounds& rect,
                                     float z) {
  return clip_position(r, rect.origin.x + corner_x(in) * rect.size.width,
                       rect.origin.y + corner_y(in) * rect.size.height, z);
}

// The clip shapes' coverage of the pixels of one program call: 1 everywhere while clipping
// is off, or while the call's pixels all lie inside every clip shape, which is asked once per
// call rather than per pixel; the programs then take their unclipped paths.
class ClipShapes {
 public:
  ClipShapes(const StageResources& r, const PixelLanes& in)
      : resources_(r), enabled_(r.constant<uint32_t>(fast_clip_params_slot, 0) != 0 && !inside_every_clip(r, in)) {}
  bool enabled() const { return enabled_; }
  float at(float px, float py) const { return enabled_ ? clip_coverage(resources_, px, py) : 1.0f; }

 private:
  static bool inside_every_clip(const StageResources& r, const PixelLanes& in) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < in.count; ++i) {
      if (in.active[i] == 0) continue;
      x0 = any ? std::min(x0, in.x[i]) : in.x[i];
      x1 = any ? std::max(x1, in.x[i]) : in.x[i];
      y0 = any ? std::min(y0, in.y[i]) : in.y[i];
      y1 = any ? std::max(y1, in.y[i]) : in.y[i];
      any = true;
    }
    return any && clips_cover_span(r, x0, y0, x1, y1);
  }

  const StageResources& resources_;
  bool enabled_;
};

inline void put_color(VertexOutput& out, int first, const Rgba& c) {
  out.varying[first] = c.r;
  out.varying[first + 1] = c.g;
  out.varying[first + 2] = c.b;
  out.varying[first + 3] = c.a;
}

inline Rgba lane_color(const PixelLanes& in, int first, int lane) {
  return {in.varying[first][lane], in.varying[first + 1][lane], in.varying[first + 2][lane],
          in.varying[first + 3][lane]};
}

inline void set_target0(PixelOutput& out, int lane, const Rgba& c) {
  out.target0[0][lane] = c.r;
  out.target0[1][lane] = c.g;
  out.target0[2][lane] = c.b;
  out.target0[3][lane] = c.a;
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

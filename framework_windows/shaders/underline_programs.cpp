#include <cmath>

#include "framework_windows/shaders/program_common.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/underline_shading.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

[[maybe_unused]] void underline_vertex_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
  const uint32_t index = batch_start(r) + in.instance_id;
  const brix::Underline& underline = r.structured_ref<brix::Underline>(instances_slot, index);
  out.position = rect_corner(r, in, visible_rect(underline.bounds, underline.content_mask.bounds), 0.0f);
  out.flat[0] = index | (underline.wavy == 0 ? index_flag : 0u);
  put_color(out, 0, hsla_to_rgba(underline.color));
}

void underline_pixel_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const ClipShapes clips(r, in);
  const bool straight = (in.flat[0] & index_flag) != 0;
  const brix::Underline& underline = r.structured_ref<brix::Underline>(instances_slot, in.flat[0] & ~index_flag);
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] == 0) continue;
    Rgba color = lane_color(in, 0, i);
    if (!straight) color.a *= wavy_underline_coverage(underline, in.x[i], in.y[i]);
    color.a *= clips.at(in.x[i], in.y[i]);
    set_target0(out, i, color);
  }
}

}  // namespace

float wavy_underline_coverage(const brix::Underline& underline, float px, float py) {
  constexpr float pi = 3.14159265358979f;
  const float h = underline.bounds.size.height, t = underline.thickness;
  const float u = (px - underline.bounds.origin.x) / h;
  const float v = (py - underline.bounds.origin.y) / h - 0.5f;
  const float frequency = 2.0f * pi * t / h;
  const float amplitude = 0.8f * t / h;
  const float slope = amplitude * frequency * std::cos(frequency * u);
  const float distance = (v - amplitude * std::sin(frequency * u)) / std::sqrt(1.0f + slope * slope);
  return edge_coverage(std::fabs(distance * h) - t / 2.0f);
}

void add_underline_programs(host::gpu::ProgramLibrary& library) {
  library.add_pixel(underline_pixel, underline_pixel_program);
  // Vertex programs run on any processor: the four-lane build adds them.
  if constexpr (!host::gpu::wide_lane_build) {
    library.add_vertex(underline_vertex, {underline_vertex_program, 4, 1, 0});
  }
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

#include "bench/rounded_rect_program.h"

#include "bench/control_shapes.h"
#include "host/gpu/lane_math.h"

namespace bench::inline HOST_GPU_LANES {
namespace {

namespace gpu = host::gpu;

void rounded_rect_vertex(const gpu::StageResources& r, const gpu::VertexInput& in, gpu::VertexOutput& out) {
  auto s = r.structured<Shape>(1, in.instance_id);
  float size_x = r.constant<float>(0, 0), size_y = r.constant<float>(0, 4);
  float cx = float(in.vertex_id & 1), cy = float(in.vertex_id >> 1);
  float px = s.x + cx * s.w, py = s.y + cy * s.h;
  out.position = {px / size_x * 2 - 1, 1 - py / size_y * 2, 0, 1};
  // Position relative to the centre of the shape.
  out.varying[0] = px - (s.x + s.w / 2);
  out.varying[1] = py - (s.y + s.h / 2);
  out.flat[0] = in.instance_id;
}

void rounded_rect_pixel(const gpu::StageResources& r, const gpu::PixelLanes& in, gpu::PixelOutput& out) {
  namespace lanes = gpu::lanes;
  const Shape& s = r.structured_ref<Shape>(1, in.flat[0]);
  const float hx = s.w / 2 - s.radius, hy = s.h / 2 - s.radius;
  gpu::LaneF qx = lanes::abs(in.varying[0]) - hx;
  gpu::LaneF qy = lanes::abs(in.varying[1]) - hy;
  gpu::LaneF inner = lanes::max(qx, qy);
  gpu::LaneF coverage = lanes::splat(1.0f);
  // Pixels well inside the straight edges are fully covered: no distance for them.
  if (lanes::any(inner > -s.radius - 0.5f)) {
    gpu::LaneF zero{};
    gpu::LaneF ox = lanes::max(qx, zero), oy = lanes::max(qy, zero);
    gpu::LaneF distance = lanes::sqrt(ox * ox + oy * oy) + lanes::min(inner, zero) - s.radius;
    coverage = lanes::saturate(0.5f - distance);
  }
  out.target0[0] = lanes::splat(s.r);
  out.target0[1] = lanes::splat(s.g);
  out.target0[2] = lanes::splat(s.b);
  out.target0[3] = s.a * coverage;
}

}  // namespace

void add_rounded_rect_programs(host::gpu::ProgramLibrary& library) {
  library.add_pixel(rounded_rect_pixels, rounded_rect_pixel);
  if constexpr (!host::gpu::wide_lane_build) library.add_vertex(rounded_rect_vertices, {rounded_rect_vertex, 2, 1, 0});
}

}  // namespace bench::inline HOST_GPU_LANES

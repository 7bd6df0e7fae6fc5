#include "framework_windows/shaders/program_common.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/quad_shading.h"
#include "host/gpu/lane_math.h"

// The quad programs and the opaque-quad pre-pass.
namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

// Varyings: border colour, first fill colour, second fill colour. Flats: record index (bit 31
// for a plain solid rectangle) and the background tag.
constexpr int border_color = 0, fill_first = 4, fill_second = 8;

float quad_depth(const StageResources& r, uint32_t index) {
  return saturate(float(index + 1) * r.constant<float>(global_params_slot, 36));
}

void degenerate(VertexOutput& out) { out.position = {0, 0, 0, 1}; }

[[maybe_unused]] void quad_vertex_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
  const uint32_t index = batch_start(r) + in.instance_id;
  const brix::Quad& quad = r.structured_ref<brix::Quad>(instances_slot, index);
  if (r.constant<uint32_t>(global_params_slot, 40) == 0 && is_solid_opaque(quad)) return degenerate(out);
  out.position = rect_corner(r, in, visible_rect(quad.bounds, quad.content_mask.bounds), quad_depth(r, index));
  out.flat[0] = index | (is_plain_solid_rectangle(quad) ? index_flag : 0u);
  out.flat[1] = uint32_t(quad.background.tag);
  const FillStops stops = fill_stops(quad.background);
  put_color(out, border_color, hsla_to_rgba(quad.border_color));
  put_color(out, fill_first, stops.first);
  put_color(out, fill_second, stops.second);
}

void quad_pixel_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const ClipShapes clips(r, in);
  const bool plain = (in.flat[0] & index_flag) != 0;
  if (plain && !clips.enabled()) {
    // One flat colour: the lanes copy it as they are.
    for (int c = 0; c < 4; ++c) out.target0[c] = in.varying[fill_first + c];
    return;
  }
  const brix::Quad& quad = r.structured_ref<brix::Quad>(instances_slot, in.flat[0] & ~index_flag);
  if (!plain && !clips.enabled() && quad.background.tag == brix::BackgroundTag::Solid &&
      host::gpu::lanes::all(quad_interior(quad, in.x, in.y) | ~in.active)) {
    // Every pixel lies in the quad's interior, where the fill is the colour.
    for (int c = 0; c < 4; ++c) out.target0[c] = in.varying[fill_first + c];
    return;
  }
  if (!plain && !clips.enabled() && quad.background.tag == brix::BackgroundTag::Solid && quad.border_style != 1) {
    // A solid fill and a solid border: every lane at once.
    const host::gpu::LaneF fill[4] = {in.varying[fill_first], in.varying[fill_first + 1], in.varying[fill_first + 2],
                                      in.varying[fill_first + 3]};
    const host::gpu::LaneF border[4] = {in.varying[border_color], in.varying[border_color + 1],
                                        in.varying[border_color + 2], in.varying[border_color + 3]};
    const QuadLanes color = shade_solid_quad(quad, fill, border, in.x, in.y);
    for (int c = 0; c < 4; ++c) out.target0[c] = color.channel[c];
    return;
  }
  const BoxFill fill(quad.background, quad.bounds);
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] == 0) continue;
    const float px = in.x[i], py = in.y[i];
    Rgba color;
    if (plain) {
      color = lane_color(in, fill_first, i);
    } else {
      const FillStops stops{lane_color(in, fill_first, i), lane_color(in, fill_second, i)};
      color = shade_quad(quad, fill, stops, lane_color(in, border_color, i), px, py);
    }
    color.a *= clips.at(px, py);
    set_target0(out, i, color);
  }
}

[[maybe_unused]] void opaque_quad_vertex_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
  const uint32_t index = batch_start(r) - in.instance_id;
  const brix::Quad& quad = r.structured_ref<brix::Quad>(instances_slot, index);
  // Where the quad's own pixels will be its opaque fill, the pre-pass draws the fill and the
  // depth that hide what lies beneath from the later passes.
  const brix::SceneBounds interior = opaque_interior(quad);
  if (!(interior.size.width > 0.0f)) return degenerate(out);
  out.position = rect_corner(r, in, visible_rect(interior, quad.content_mask.bounds), quad_depth(r, index));
  put_color(out, 0, hsla_to_rgba(quad.background.solid));
}

void opaque_quad_pixel_program(const StageResources&, const PixelLanes& in, PixelOutput& out) {
  for (int c = 0; c < 4; ++c) out.target0[c] = in.varying[c];
}

}  // namespace

void add_quad_programs(host::gpu::ProgramLibrary& library) {
  library.add_pixel(quad_pixel, quad_pixel_program);
  library.add_pixel(opaque_quad_pixel, opaque_quad_pixel_program);
  library.set_varyings_only(opaque_quad_pixel);
  // Vertex programs run on any processor: the four-lane build adds them.
  if constexpr (!host::gpu::wide_lane_build) {
    library.add_vertex(quad_vertex, {quad_vertex_program, 12, 2, 0});
    library.add_vertex(opaque_quad_vertex, {opaque_quad_vertex_program, 4, 0, 0});
  }
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

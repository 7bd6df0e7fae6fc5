#include "framework_windows/directx_renderer/render_pipelines.h"

#include "framework/path_winding/prepared_path.h"
#include "framework/scene/primitives.h"
#include "framework_windows/directx_renderer/created_object.h"
#include "framework_windows/shaders/program_ids.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

using host::gpu::BlendFactor;
using host::gpu::BlendOp;

base::Result<std::shared_ptr<host::gpu::BlendState>> alpha_blend(host::gpu::Device& device) {
  return made(device.create_blend_state({true, BlendFactor::src_alpha, BlendFactor::inv_src_alpha, BlendOp::add,
                                         BlendFactor::one, BlendFactor::inv_src_alpha, BlendOp::add,
                                         host::gpu::write_all}),
              "blend state");
}

base::Result<std::shared_ptr<host::gpu::BlendState>> subpixel_blend(host::gpu::Device& device) {
  return made(device.create_blend_state({true, BlendFactor::src1_color, BlendFactor::inv_src1_color, BlendOp::add,
                                         BlendFactor::one, BlendFactor::zero, BlendOp::add,
                                         host::gpu::write_red | host::gpu::write_green | host::gpu::write_blue}),
              "blend state");
}

base::Result<std::shared_ptr<host::gpu::BlendState>> opaque_blend(host::gpu::Device& device) {
  return made(device.create_blend_state({false, BlendFactor::one, BlendFactor::zero, BlendOp::add, BlendFactor::one,
                                         BlendFactor::zero, BlendOp::add, host::gpu::write_all}),
              "blend state");
}

// GREATER against depth cleared to 0: later quads hide what comes before them in draw order.
base::Result<std::shared_ptr<host::gpu::DepthStencilState>> depth_state(host::gpu::Device& device, bool write) {
  return made(device.create_depth_stencil_state({true, write, host::gpu::Comparison::greater}), "depth state");
}

struct Programs {
  std::shared_ptr<host::gpu::VertexShader> vertex;
  std::shared_ptr<host::gpu::PixelShader> pixel;
};

base::Result<Programs> programs(host::gpu::Device& device, shaders::RendererProgram vertex,
                                shaders::RendererProgram pixel) {
  Programs out;
  out.vertex = TRY(made(device.create_vertex_shader(vertex), "vertex shader"));
  out.pixel = TRY(made(device.create_pixel_shader(pixel), "pixel shader"));
  return out;
}

template <class Record>
base::Result<PipelineState> pipeline(host::gpu::Device& device, shaders::RendererProgram vertex,
                                     shaders::RendererProgram pixel, const char* label, size_t capacity,
                                     bool subpixel = false) {
  PipelineState out;
  out.blend_state = TRY(subpixel ? subpixel_blend(device) : alpha_blend(device));
  Programs p = TRY(programs(device, vertex, pixel));
  out.vertex_shader = std::move(p.vertex);
  out.pixel_shader = std::move(p.pixel);
  out.instances = TRY(InstanceBuffer::create(device, label, sizeof(Record), capacity));
  out.depth_stencil_state = TRY(depth_state(device, false));
  return out;
}

base::Result<PathPipeline> path_pipeline(host::gpu::Device& device) {
  PathPipeline out;
  out.blend_state = TRY(alpha_blend(device));
  Programs p = TRY(programs(device, shaders::path_vertex, shaders::path_pixel));
  out.vertex_shader = std::move(p.vertex);
  out.pixel_shader = std::move(p.pixel);
  out.tiles = TRY(InstanceBuffer::create(device, "path_tile_pipeline", sizeof(brix::PathTile), 64));
  out.depth_stencil_state = TRY(depth_state(device, false));
  out.curves = TRY(InstanceBuffer::create(device, "path_curves", sizeof(brix::PathCurve), 256));
  out.paints = TRY(InstanceBuffer::create(device, "path_paints", sizeof(brix::PathPaint), 64));
  return out;
}

base::Result<OpaqueQuadPipeline> opaque_quad_pipeline(host::gpu::Device& device) {
  OpaqueQuadPipeline out;
  Programs p = TRY(programs(device, shaders::opaque_quad_vertex, shaders::opaque_quad_pixel));
  out.vertex_shader = std::move(p.vertex);
  out.pixel_shader = std::move(p.pixel);
  out.blend_state = TRY(opaque_blend(device));
  out.depth_stencil_state = TRY(depth_state(device, true));
  return out;
}

}  // namespace

base::Result<DirectXRenderPipelines> DirectXRenderPipelines::create(host::gpu::Device& device) {
  using namespace shaders;
  DirectXRenderPipelines out;
  out.shadow = TRY(pipeline<brix::Shadow>(device, shadow_vertex, shadow_pixel, "shadow_pipeline", 4));
  out.quad = TRY(pipeline<brix::Quad>(device, quad_vertex, quad_pixel, "quad_pipeline", 64));
  out.path = TRY(path_pipeline(device));
  out.underline = TRY(pipeline<brix::Underline>(device, underline_vertex, underline_pixel, "underline_pipeline", 4));
  out.monochrome_sprite = TRY(pipeline<brix::MonochromeSprite>(device, sprite_vertex, monochrome_sprite_pixel,
                                                               "monochrome_sprite_pipeline", 512));
  out.subpixel_sprite = TRY(pipeline<brix::SubpixelSprite>(device, sprite_vertex, subpixel_sprite_pixel,
                                                             "subpixel_sprite_pipeline", 512, true));
  out.polychrome_sprite = TRY(pipeline<brix::PolychromeSprite>(device, polychrome_sprite_vertex,
                                                               polychrome_sprite_pixel, "polychrome_sprite_pipeline", 16));
  out.opaque_quad = TRY(opaque_quad_pipeline(device));
  return out;
}

}  // namespace brix_windows

// The renderer's quad programs on the software device, on the device benchmark's picture:
// 2,000 translucent rounded rectangles of mixed sizes on a 1280x800 BGRA8 target, once as
// bordered rounded quads and once as plain translucent rectangles, on the calling thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/control_shapes.h"
#include "framework/scene/primitives.h"
#include "framework_windows/shaders/gpu_params.h"
#include "framework_windows/shaders/program_ids.h"
#include "host/gpu/device.h"

namespace gpu = host::gpu;

namespace {

constexpr uint32_t width = bench::picture_width;
constexpr uint32_t height = bench::picture_height;

// The shared picture's shapes as quads: with a 1 px border and their corner radii, or plain.
std::vector<brix::Quad> quads(bool rounded) {
  std::vector<brix::Quad> out;
  for (const bench::Shape& s : bench::control_shapes()) {
    brix::Quad q;
    q.bounds = {{s.x, s.y}, {s.w, s.h}};
    q.content_mask.bounds = {{0, 0}, {float(width), float(height)}};
    q.background.solid = {s.r, s.g, s.b, s.a};
    if (rounded) {
      q.corner_radii = {s.radius, s.radius, s.radius, s.radius};
      q.border_widths = {1, 1, 1, 1};
      q.border_color = {0.6f, 0.3f, 0.2f, 1};
    }
    out.push_back(q);
  }
  return out;
}

template <class T>
std::shared_ptr<T> made(gpu::Created<T> created) {
  return std::move(created.object);
}

void BM_QuadPrograms(benchmark::State& state) {
  const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::level_11_1};
  gpu::CreatedDevice created =
      gpu::create_device(gpu::software_adapter(), levels, {brix_windows::shaders::renderer_programs(), 1});
  auto& device = *created.device;
  auto& context = *created.context;
  auto target = made(device.create_texture(
      {width, height, gpu::Format::bgra8_unorm, gpu::Usage::default_usage, gpu::bind_render_target}, nullptr));
  auto view = made(device.create_render_target_view(target));
  context.set_render_target(view, nullptr);
  gpu::Viewport viewport{0, 0, float(width), float(height), 0, 1};
  context.set_viewports({&viewport, 1});
  context.set_topology(gpu::Topology::triangle_strip);
  context.set_rasterizer_state(made(device.create_rasterizer_state({gpu::CullMode::none, true, false})));
  context.set_blend_state(made(device.create_blend_state({true, gpu::BlendFactor::src_alpha,
                                                         gpu::BlendFactor::inv_src_alpha, gpu::BlendOp::add,
                                                         gpu::BlendFactor::one, gpu::BlendFactor::inv_src_alpha,
                                                         gpu::BlendOp::add, gpu::write_all})));
  brix_windows::GlobalParams globals;
  globals.global_viewport_size[0] = float(width);
  globals.global_viewport_size[1] = float(height);
  globals.depth_scale = 1.0f / 4096.0f;
  globals.global_pad[0] = 1;
  gpu::InitialData global_data{&globals, 0};
  auto global = made(device.create_buffer({sizeof globals, gpu::Usage::immutable, gpu::bind_constant_buffer}, &global_data));
  brix_windows::BatchParams batch;
  gpu::InitialData batch_data{&batch, 0};
  auto batch_buffer = made(device.create_buffer({sizeof batch, gpu::Usage::immutable, gpu::bind_constant_buffer}, &batch_data));
  const std::vector<brix::Quad> records = quads(state.range(0) != 0);
  gpu::InitialData record_data{records.data(), 0};
  auto buffer = made(device.create_buffer({uint32_t(records.size() * sizeof(brix::Quad)), gpu::Usage::immutable,
                                           gpu::bind_shader_resource, gpu::cpu_access_none, true, sizeof(brix::Quad)},
                                          &record_data));
  auto instances = made(device.create_shader_resource_view(buffer));
  context.vs_set_shader(made(device.create_vertex_shader(brix_windows::shaders::quad_vertex)));
  context.ps_set_shader(made(device.create_pixel_shader(brix_windows::shaders::quad_pixel)));
  std::shared_ptr<gpu::Buffer> constants[] = {global, batch_buffer};
  context.vs_set_constant_buffers(0, constants);
  context.ps_set_constant_buffers(0, {&global, 1});
  context.vs_set_shader_resources(1, {&instances, 1});
  context.ps_set_shader_resources(1, {&instances, 1});
  const float clear[4] = {1, 1, 1, 1};
  for (auto _ : state) {
    context.clear_render_target_view(*view, clear);
    context.draw_instanced(4, uint32_t(records.size()), 0, 0);
    context.flush();
  }
}
BENCHMARK(BM_QuadPrograms)->Arg(1)->Arg(0)->ArgName("rounded")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

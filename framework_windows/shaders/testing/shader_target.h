#pragma once

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework_windows/shaders/gpu_params.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/testing/png_files.h"
#include "host/gpu/device.h"

// A small render target on the software device with the renderer's programs, for drawing
// records with one pipeline at a time and reading the pixels back.
namespace brix_windows::shaders::testing {

template <class T>
std::shared_ptr<T> made(host::gpu::Created<T> created) {
  EXPECT_EQ(created.status, host::gpu::Status::ok);
  EXPECT_TRUE(created.object);
  return std::move(created.object);
}

class ShaderTarget {
 public:
  // With `wide_lanes` off, every draw runs on four lanes even where the processor has AVX2.
  ShaderTarget(uint32_t width, uint32_t height, bool wide_lanes = true) : width_(width), height_(height) {
    using namespace host::gpu;
    const FeatureLevel levels[] = {FeatureLevel::level_11_1};
    CreatedDevice created = create_device(software_adapter(), levels, {renderer_programs(), 1, wide_lanes});
    device = created.device;
    context = created.context;
    target = made(device->create_texture(
        {width, height, Format::bgra8_unorm, Usage::default_usage, bind_render_target | bind_shader_resource}, nullptr));
    view = made(device->create_render_target_view(target));
    context->set_render_target(view, nullptr);
    Viewport viewport{0, 0, float(width), float(height), 0, 1};
    context->set_viewports({&viewport, 1});
    context->set_topology(Topology::triangle_strip);
    context->set_rasterizer_state(made(device->create_rasterizer_state({CullMode::none, true, false})));
    context->set_blend_state(made(device->create_blend_state({true, BlendFactor::src_alpha,
                                                              BlendFactor::inv_src_alpha, BlendOp::add,
                                                              BlendFactor::one, BlendFactor::inv_src_alpha,
                                                              BlendOp::add, write_all})));
    globals.global_viewport_size[0] = float(width);
    globals.global_viewport_size[1] = float(height);
    globals.depth_scale = 1.0f / 1024.0f;
    globals.global_pad[0] = 1;
    globals.grayscale_enhanced_contrast = 1.0f;
    globals.subpixel_enhanced_contrast = 1.0f;
  }

  void clear(float r, float g, float b, float a) {
    const float color[4] = {r, g, b, a};
    context->clear_render_target_view(*view, color);
  }

  std::shared_ptr<host::gpu::Buffer> constant(const void* data, uint32_t size) {
    host::gpu::InitialData initial{data, 0};
    return made(device->create_buffer({size, host::gpu::Usage::immutable, host::gpu::bind_constant_buffer}, &initial));
  }

  template <class T>
  std::shared_ptr<host::gpu::ShaderResourceView> records(const std::vector<T>& items) {
    host::gpu::InitialData initial{items.data(), 0};
    auto buffer = made(device->create_buffer({uint32_t(items.size() * sizeof(T)), host::gpu::Usage::immutable,
                                              host::gpu::bind_shader_resource, host::gpu::cpu_access_none, true,
                                              uint32_t(sizeof(T))},
                                             &initial));
    return made(device->create_shader_resource_view(buffer));
  }

  // A texture for t0 with a linear, wrapping sampler.
  void bind_sprite_texture(host::gpu::Format format, uint32_t width, uint32_t height, const void* texels) {
    using namespace host::gpu;
    InitialData initial{texels, width * bytes_per_texel(format)};
    auto texture = made(device->create_texture({width, height, format, Usage::immutable, bind_shader_resource}, &initial));
    auto srv = made(device->create_shader_resource_view(texture));
    auto sampler = made(device->create_sampler_state({Filter::linear, AddressMode::wrap, AddressMode::wrap}));
    context->vs_set_shader_resources(sprite_texture_slot, {&srv, 1});
    context->ps_set_shader_resources(sprite_texture_slot, {&srv, 1});
    context->ps_set_samplers(sprite_sampler_slot, {&sampler, 1});
  }

  // Rounded clip shapes for t15, one row of three texels per clip, and clipping switched on.
  void bind_clips(const std::vector<std::array<float, 12>>& clips) {
    using namespace host::gpu;
    InitialData initial{clips.data(), 48};
    auto texture = made(device->create_texture(
        {3, uint32_t(clips.size()), Format::rgba32_float, Usage::immutable, bind_shader_resource}, &initial));
    auto srv = made(device->create_shader_resource_view(texture));
    context->ps_set_shader_resources(fast_clip_shapes_slot, {&srv, 1});
    FastClipParams params{1, {}};
    auto buffer = constant(&params, sizeof params);
    context->ps_set_constant_buffers(fast_clip_params_slot, {&buffer, 1});
  }

  // Draws `count` instances of the records bound at t1 with a pair of programs.
  template <class T>
  void draw(host::gpu::ProgramId vertex, host::gpu::ProgramId pixel, const std::vector<T>& items,
            uint32_t start = 0) {
    auto srv = records(items);
    draw_bound(vertex, pixel, srv, uint32_t(items.size()), start);
  }

  void draw_bound(host::gpu::ProgramId vertex, host::gpu::ProgramId pixel,
                  const std::shared_ptr<host::gpu::ShaderResourceView>& instances, uint32_t count, uint32_t start) {
    auto global = constant(&globals, sizeof globals);
    BatchParams batch{start, {}};
    auto batch_buffer = constant(&batch, sizeof batch);
    context->vs_set_shader(made(device->create_vertex_shader(vertex)));
    context->ps_set_shader(made(device->create_pixel_shader(pixel)));
    std::shared_ptr<host::gpu::Buffer> vs_constants[] = {global, batch_buffer};
    context->vs_set_constant_buffers(0, vs_constants);
    context->ps_set_constant_buffers(global_params_slot, {&global, 1});
    context->vs_set_shader_resources(instances_slot, {&instances, 1});
    context->ps_set_shader_resources(instances_slot, {&instances, 1});
    context->draw_instanced(4, count, 0, 0);
  }

  std::vector<uint8_t> pixels() { return context->read_texture(*target); }

  // (b, g, r, a) bytes of one pixel.
  std::array<uint8_t, 4> pixel(uint32_t x, uint32_t y) {
    auto p = pixels();
    const size_t at = (size_t(y) * width_ + x) * 4;
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
  }

  // Writes the target as a PNG (alpha set to 255) into the test's temporary folder, so a
  // developer can look at it; returns the path.
  std::string save_png(const std::string& name) {
    return brix_windows::testing::save_png(name, pixels(), width_, height_);
  }

  // Pixels of a PNG of the target's size, as BGRA bytes; empty when it cannot be read.
  std::vector<uint8_t> read_png(const std::string& path) {
    return brix_windows::testing::read_png(path, width_, height_);
  }

  std::shared_ptr<host::gpu::Device> device;
  std::shared_ptr<host::gpu::Context> context;
  std::shared_ptr<host::gpu::Texture> target;
  std::shared_ptr<host::gpu::RenderTargetView> view;
  GlobalParams globals;

 private:
  uint32_t width_, height_;
};

}  // namespace brix_windows::shaders::testing

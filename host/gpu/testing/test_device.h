#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "host/gpu/device.h"

// Small programs and a fixture for drawing into tiny targets and reading them back.
namespace host::gpu::testing {

// One vertex of a test strip, in pixels; `value` is interpolated (a colour, or uv in x and y)
// and `clip` gives the clip distances.
struct TestVertex {
  float x = 0, y = 0, z = 0, pad = 0;
  std::array<float, 4> value{};
  std::array<float, 4> clip{1, 1, 1, 1};
};

enum TestProgram : ProgramId {
  strip_vertices = 1,  // vertex: reads TestVertex records, 4 per instance, from t1; b0 holds the target size
  interpolated_color,  // pixel: the interpolated value
  dual_source_color,   // pixel: target 0 the interpolated value, target 1 from b0
  sampled_texture,     // pixel: t0 sampled with s0 at the interpolated (x, y)
  buffered_color,      // pixel: element `instance` of the Float4 records in t2, times the Float4 in b1
  varyings_color,      // pixel: interpolated_color, declared to read nothing but the varyings
};

inline void strip_vertices_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
  uint32_t index = in.instance_id * 4 + in.vertex_id;
  auto v = r.structured<TestVertex>(1, index);
  float width = r.constant<float>(0, 0);
  float height = r.constant<float>(0, 4);
  out.position = {v.x / width * 2 - 1, 1 - v.y / height * 2, v.z, 1};
  for (int i = 0; i < 4; ++i) {
    out.varying[i] = v.value[i];
    out.clip_distance[i] = v.clip[i];
  }
  out.flat[0] = in.instance_id;
}

inline void interpolated_color_program(const StageResources&, const PixelLanes& in, PixelOutput& out) {
  for (int c = 0; c < 4; ++c) out.target0[c] = in.varying[c];
}

inline void dual_source_color_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  for (int c = 0; c < 4; ++c) {
    out.target0[c] = in.varying[c];
    out.target1[c] = LaneF{} + r.constant<float>(0, c * 4);
  }
}

inline void sampled_texture_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  for (int i = 0; i < lane_count; ++i) {
    Float4 s = r.sample(0, 0, in.varying[0][i], in.varying[1][i]);
    out.target0[0][i] = s.x;
    out.target0[1][i] = s.y;
    out.target0[2][i] = s.z;
    out.target0[3][i] = s.w;
  }
}

inline void buffered_color_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const Float4 color = r.structured<Float4>(2, in.flat[0]);
  const Float4 scale = r.constant<Float4>(1, 0);
  out.target0[0] = LaneF{} + color.x * scale.x;
  out.target0[1] = LaneF{} + color.y * scale.y;
  out.target0[2] = LaneF{} + color.z * scale.z;
  out.target0[3] = LaneF{} + color.w * scale.w;
}

inline std::shared_ptr<const ProgramLibrary> test_programs() {
  auto library = std::make_shared<ProgramLibrary>();
  library->add_vertex(strip_vertices, {strip_vertices_program, 4, 1, 4});
  library->add_pixel(interpolated_color, {interpolated_color_program});
  library->add_pixel(dual_source_color, {dual_source_color_program});
  library->add_pixel(sampled_texture, {sampled_texture_program});
  library->add_pixel(buffered_color, {buffered_color_program});
  library->add_pixel(varyings_color, {interpolated_color_program});
  library->set_varyings_only(varyings_color);
  return library;
}

template <class T>
std::shared_ptr<T> made(Created<T> created) {
  EXPECT_EQ(created.status, Status::ok);
  EXPECT_TRUE(created.object);
  return std::move(created.object);
}

// A device with a `width` x `height` target of `format`, a strip pipeline bound to it, and
// helpers to draw instances of TestVertex quads.
class TinyTarget {
 public:
  TinyTarget(uint32_t width, uint32_t height, Format format = Format::bgra8_unorm, unsigned threads = 1)
      : width_(width), height_(height) {
    const FeatureLevel levels[] = {FeatureLevel::level_11_1};
    created_ = create_device(software_adapter(), levels, {test_programs(), threads});
    device = created_.device;
    context = created_.context;
    target = made(device->create_texture({width, height, format, Usage::default_usage, bind_render_target | bind_shader_resource}, nullptr));
    view = made(device->create_render_target_view(target));
    float size[4] = {float(width), float(height), 0, 0};
    InitialData data{size, 0};
    sizes = made(device->create_buffer({16, Usage::immutable, bind_constant_buffer}, &data));
    context->set_render_target(view, nullptr);
    Viewport viewport{0, 0, float(width), float(height), 0, 1};
    context->set_viewports({&viewport, 1});
    context->set_topology(Topology::triangle_strip);
    context->vs_set_shader(made(device->create_vertex_shader(strip_vertices)));
    context->ps_set_shader(made(device->create_pixel_shader(interpolated_color)));
    context->vs_set_constant_buffers(0, {&sizes, 1});
    context->set_rasterizer_state(made(device->create_rasterizer_state({CullMode::none, true, false})));
  }

  // Draws each group of four vertices as one instance.
  void draw(const std::vector<TestVertex>& vertices) {
    bind(vertices);
    context->draw_instanced(4, uint32_t(vertices.size() / 4), 0, 0);
  }

  void bind(const std::vector<TestVertex>& vertices) {
    uint32_t bytes = uint32_t(vertices.size() * sizeof(TestVertex));
    InitialData data{vertices.data(), 0};
    auto buffer = made(device->create_buffer(
        {bytes, Usage::immutable, bind_shader_resource, cpu_access_none, true, sizeof(TestVertex)}, &data));
    auto srv = made(device->create_shader_resource_view(buffer));
    context->vs_set_shader_resources(1, {&srv, 1});
  }

  void clear(float r, float g, float b, float a) {
    float color[4] = {r, g, b, a};
    context->clear_render_target_view(*view, color);
  }

  std::vector<uint8_t> pixels() { return context->read_texture(*target); }

  // Byte `channel` of pixel (x, y) of a four-byte format.
  uint8_t byte(int x, int y, int channel) { return pixels()[(size_t(y) * width_ + x) * 4 + channel]; }

  // One character per pixel: '#' where the first byte of the pixel is non-zero.
  std::string coverage() {
    auto p = pixels();
    const size_t bpt = p.size() / (size_t(width_) * height_);
    std::string out;
    for (uint32_t y = 0; y < height_; ++y) {
      for (uint32_t x = 0; x < width_; ++x) out.push_back(p[(size_t(y) * width_ + x) * bpt] != 0 ? '#' : '.');
      out.push_back('\n');
    }
    return out;
  }

  std::shared_ptr<Device> device;
  std::shared_ptr<Context> context;
  std::shared_ptr<Texture> target;
  std::shared_ptr<RenderTargetView> view;
  std::shared_ptr<Buffer> sizes;

 private:
  uint32_t width_, height_;
  CreatedDevice created_;
};

// Four vertices of an axis-aligned rectangle with one value everywhere, in strip order.
inline std::vector<TestVertex> rect(float x0, float y0, float x1, float y1, std::array<float, 4> value, float z = 0) {
  return {{x0, y0, z, 0, value}, {x1, y0, z, 0, value}, {x0, y1, z, 0, value}, {x1, y1, z, 0, value}};
}

inline void append(std::vector<TestVertex>& to, const std::vector<TestVertex>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace host::gpu::testing

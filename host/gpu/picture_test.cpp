#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/gpu/testing/pictures.h"
#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using testing::append;
using testing::made;
using testing::rect;
using testing::TestVertex;
using testing::TinyTarget;

constexpr uint32_t width = 200;
constexpr uint32_t height = 120;

// One picture that takes every stage: interpolated colours on rectangles and on a rotated
// square, translucent rectangles over each other, a clip distance, a depth-collapsed batch
// behind an opaque one, and a checkerboard sampled bilinearly with wrapping.
std::vector<uint8_t> render_scene() {
  TinyTarget t(width, height);
  t.clear(0.12f, 0.12f, 0.14f, 1);
  auto depth_texture =
      made(t.device->create_texture({width, height, Format::d32_float, Usage::default_usage, bind_depth_stencil}, nullptr));
  auto depth = made(t.device->create_depth_stencil_view(depth_texture));
  t.context->clear_depth_stencil_view(*depth, 0);
  auto alpha = made(t.device->create_blend_state({true, BlendFactor::src_alpha, BlendFactor::inv_src_alpha, BlendOp::add,
                                                  BlendFactor::one, BlendFactor::inv_src_alpha, BlendOp::add, write_all}));
  t.context->set_blend_state(alpha);

  // A horizontal gradient and a rotated square with a colour per corner.
  t.draw({{8, 8, 0, 0, {1, 0.2f, 0.2f, 1}}, {72, 8, 0, 0, {0.2f, 0.3f, 1, 1}}, {8, 40, 0, 0, {1, 0.2f, 0.2f, 1}},
          {72, 40, 0, 0, {0.2f, 0.3f, 1, 1}}});
  const float cx = 116, cy = 28, r = 22;
  std::vector<TestVertex> square;
  const std::array<float, 4> corners[] = {{1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
  const float angles[] = {-0.9f, 0.67f, -2.47f, 2.24f};  // strip order: top, right, left, bottom
  for (int i = 0; i < 4; ++i) square.push_back({cx + r * std::cos(angles[i]), cy + r * std::sin(angles[i]), 0, 0, corners[i]});
  t.draw(square);

  // Translucent rectangles; the last one loses its right part to a clip distance.
  std::vector<TestVertex> glass;
  append(glass, rect(10, 50, 60, 90, {1, 0.8f, 0, 0.6f}));
  append(glass, rect(30, 62, 80, 108, {0, 0.7f, 1, 0.5f}));
  auto clipped = rect(50, 54, 100, 84, {1, 0.3f, 0.8f, 0.7f});
  for (auto& v : clipped) v.clip[0] = 82.5f - v.x;
  append(glass, clipped);
  t.draw(glass);

  // Depth: an opaque green bar written first at depth 0.75, then a whole batch at the
  // collapsed depth 0.5 drawn across it: hidden where the bar is.
  t.context->set_render_target(t.view, depth);
  t.context->set_depth_stencil_state(made(t.device->create_depth_stencil_state({true, true, Comparison::greater})));
  t.context->set_blend_state(nullptr);
  t.draw(rect(108, 56, 120, 112, {0.2f, 0.8f, 0.3f, 1}, 0.75f));
  Viewport collapsed{0, 0, float(width), float(height), 0.5f, 0.5f};
  t.context->set_viewports({&collapsed, 1});
  t.context->set_depth_stencil_state(made(t.device->create_depth_stencil_state({true, false, Comparison::greater})));
  t.draw(rect(100, 70, 150, 96, {0.9f, 0.9f, 0.9f, 1}));
  Viewport full{0, 0, float(width), float(height), 0, 1};
  t.context->set_viewports({&full, 1});
  t.context->set_render_target(t.view, nullptr);

  // A 4 x 4 checkerboard stretched over 40 x 40 pixels, repeated twice by wrapping.
  uint8_t board[16 * 4];
  for (int i = 0; i < 16; ++i) {
    bool dark = ((i % 4) + (i / 4)) % 2 == 0;
    uint8_t v = dark ? 40 : 230;
    board[i * 4 + 0] = v;
    board[i * 4 + 1] = dark ? 40 : 200;
    board[i * 4 + 2] = v;
    board[i * 4 + 3] = 255;
  }
  InitialData data{board, 16};
  auto texture = made(t.device->create_texture({4, 4, Format::bgra8_unorm, Usage::immutable, bind_shader_resource}, &data));
  auto view = made(t.device->create_shader_resource_view(texture));
  auto linear = made(t.device->create_sampler_state({Filter::linear, AddressMode::wrap, AddressMode::wrap}));
  t.context->ps_set_shader(made(t.device->create_pixel_shader(testing::sampled_texture)));
  t.context->ps_set_shader_resources(0, {&view, 1});
  t.context->ps_set_samplers(0, {&linear, 1});
  t.draw({{150, 8, 0, 0, {0, 0}}, {190, 8, 0, 0, {2, 0}}, {150, 48, 0, 0, {0, 2}}, {190, 48, 0, 0, {2, 2}}});
  return t.pixels();
}

std::string source_dir() {
  const char* source = std::getenv("KIVORA_SOURCE_DIR");
  return source != nullptr ? source : ".";
}

std::vector<uint8_t> read_png(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  std::vector<uint8_t> pixels;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(surface) == int(width) &&
      cairo_image_surface_get_height(surface) == int(height)) {
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (uint32_t y = 0; y < height; ++y) pixels.insert(pixels.end(), data + y * stride, data + y * stride + width * 4);
  }
  cairo_surface_destroy(surface);
  return pixels;
}

// The device's arithmetic is fixed to IEEE single precision without contraction, so the
// picture matches its reference exactly: tolerance 0 on every byte.
TEST(GpuPictureTest, SceneMatchesItsReferenceExactly) {
  const std::string reference = source_dir() + "/host/gpu/testdata/device_scene.png";
  std::vector<uint8_t> pixels = render_scene();
  std::vector<uint8_t> expected = read_png(reference);
  if (pixels != expected) {
    const std::string actual = ::testing::TempDir() + "device_scene.actual.png";
    testing::write_png(actual, pixels, width, height);
    FAIL() << "the scene differs from " << reference << "; it was drawn as " << actual;
  }
}

}  // namespace
}  // namespace host::gpu

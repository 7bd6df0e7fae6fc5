#include "host/gpu/context.h"

#include <numeric>

#include <gtest/gtest.h>

#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using testing::made;
using testing::TestVertex;
using testing::TinyTarget;

constexpr std::array<float, 4> white{1, 1, 1, 1};

std::vector<uint8_t> iota_bytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), uint8_t{1});
  return v;
}

TEST(GpuContextTest, UpdatesAndCopiesMoveTexelBoxes) {
  TinyTarget t(4, 3, Format::r8_unorm);
  auto& context = *t.context;
  auto bytes = iota_bytes(12);
  context.update_subresource(*t.target, nullptr, bytes.data(), 4);
  EXPECT_EQ(t.pixels(), bytes);

  const uint8_t patch[4] = {90, 91, 92, 93};  // two rows of two, row pitch 2
  Box box{1, 1, 3, 3};
  context.update_subresource(*t.target, &box, patch, 2);
  EXPECT_EQ(t.pixels(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 90, 91, 8, 9, 92, 93, 12}));

  auto other = made(t.device->create_texture({4, 3, Format::r8_unorm, Usage::default_usage, bind_shader_resource}, nullptr));
  context.copy_resource(*other, *t.target);
  EXPECT_EQ(context.read_texture(*other), t.pixels());

  // A box of the source to a point of the destination, clipped by the destination.
  Box source_box{0, 0, 2, 1};
  context.copy_subresource_region(*other, 3, 2, *t.target, &source_box);
  EXPECT_EQ(context.read_texture(*other), (std::vector<uint8_t>{1, 2, 3, 4, 5, 90, 91, 8, 9, 92, 93, 1}));

  // Mismatched formats are not copied.
  auto wide = made(t.device->create_texture({4, 3, Format::bgra8_unorm, Usage::default_usage, bind_shader_resource}, nullptr));
  context.copy_resource(*wide, *t.target);
  EXPECT_EQ(context.read_texture(*wide), std::vector<uint8_t>(48, 0));
}

TEST(GpuContextTest, ClearViewFillsOnlyItsRectangles) {
  TinyTarget t(4, 3);
  t.clear(0, 0, 0, 1);
  const float blue[4] = {0, 0, 1, 1};
  const Rect rects[] = {{0, 0, 1, 1}, {2, 1, 9, 9}, {3, 0, 1, 2}};
  t.context->clear_view(*t.view, blue, rects);
  EXPECT_EQ(t.coverage(), "#...\n..##\n..##\n");
}

TEST(GpuContextTest, StateRoundTripsAndClearStateUnbindsEverything) {
  TinyTarget t(2, 2);
  auto& context = *t.context;
  auto scissoring = made(t.device->create_rasterizer_state({CullMode::none, true, true}));
  context.set_rasterizer_state(scissoring);
  EXPECT_EQ(context.rasterizer_state(), scissoring);
  Viewport viewport{0, 0, 2, 2, 0.5f, 0.5f};
  context.set_viewports({&viewport, 1});
  EXPECT_EQ(context.viewports(), std::vector<Viewport>{viewport});
  context.clear_state();
  EXPECT_EQ(context.rasterizer_state(), nullptr);
  EXPECT_TRUE(context.viewports().empty());
  // Nothing bound: a draw does nothing.
  t.draw(testing::rect(0, 0, 2, 2, {1, 1, 1, 1}));
  EXPECT_EQ(t.coverage(), "..\n..\n");
}

TEST(GpuContextTest, DrawsSampleTheBoundTextureWithTheBoundSampler) {
  TinyTarget t(4, 1);
  const uint8_t texels[8] = {0, 0, 255, 255, 255, 0, 0, 255};  // red, blue (BGRA)
  InitialData data{texels, 8};
  auto texture = made(t.device->create_texture({2, 1, Format::bgra8_unorm, Usage::immutable, bind_shader_resource}, &data));
  auto view = made(t.device->create_shader_resource_view(texture));
  auto point = made(t.device->create_sampler_state({Filter::point, AddressMode::clamp, AddressMode::clamp}));
  t.context->ps_set_shader(made(t.device->create_pixel_shader(testing::sampled_texture)));
  t.context->ps_set_shader_resources(0, {&view, 1});
  t.context->ps_set_samplers(0, {&point, 1});
  // u from 0 to 1 across the target: two pixels sample each texel.
  t.draw({{0, 0, 0, 0, {0, 0}}, {4, 0, 0, 0, {1, 0}}, {0, 1, 0, 0, {0, 1}}, {4, 1, 0, 0, {1, 1}}});
  EXPECT_EQ(t.pixels(), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
}

// Draws wait in the context until their pixels are needed; each must still see the buffers as
// they were when it was drawn, and a draw that samples what an earlier one drew sees it done.
TEST(GpuContextTest, DrawsSeeTheirBuffersAsTheyWereWhenDrawn) {
  for (unsigned threads : {1u, 8u}) {
    TinyTarget t(4, 1, Format::bgra8_unorm, threads);
    auto constants = made(t.device->create_buffer({16, Usage::dynamic, bind_constant_buffer, cpu_access_write}, nullptr));
    auto records = made(t.device->create_buffer(
        {32, Usage::dynamic, bind_shader_resource, cpu_access_write, true, sizeof(Float4)}, nullptr));
    auto records_view = made(t.device->create_shader_resource_view(records));
    auto write = [&](Buffer& buffer, std::vector<Float4> values) {
      Mapped mapped = t.context->map_write_discard(buffer);
      ASSERT_EQ(mapped.status, Status::ok);
      std::memcpy(mapped.data, values.data(), values.size() * sizeof(Float4));
      t.context->unmap(buffer);
    };
    t.context->ps_set_shader(made(t.device->create_pixel_shader(testing::buffered_color)));
    t.context->ps_set_constant_buffers(1, {&constants, 1});
    t.context->ps_set_shader_resources(2, {&records_view, 1});
    write(*records, {{1, 0, 0, 1}, {0, 1, 0, 1}});
    write(*constants, {{1, 1, 1, 1}});
    t.draw(testing::rect(0, 0, 1, 1, white));
    write(*constants, {{0.6f, 0.6f, 0.6f, 1}});
    std::vector<TestVertex> two = testing::rect(1, 0, 2, 1, white);
    testing::append(two, testing::rect(2, 0, 3, 1, white));
    t.draw(two);
    write(*records, {{0, 0, 1, 1}});
    t.draw(testing::rect(3, 0, 4, 1, white));
    // BGRA: red, red * 0.6, green * 0.6, blue * 0.6.
    EXPECT_EQ(t.pixels(), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 153, 255, 0, 153, 0, 255, 153, 0, 0, 255}))
        << threads << " threads";
  }
}

TEST(GpuContextTest, DrawsSampleWhatEarlierDrawsRendered) {
  // Large enough for several row bands: the second draw reads the first one's picture upside
  // down, so a band of it needs rows that other bands of the first draw fill and of the
  // clear after it empty.
  constexpr uint32_t width = 128, height = 160;
  for (unsigned threads : {1u, 8u}) {
    TinyTarget t(width, height, Format::bgra8_unorm, threads);
    auto picture = made(t.device->create_texture(
        {width, height, Format::bgra8_unorm, Usage::default_usage, bind_render_target | bind_shader_resource}, nullptr));
    auto picture_target = made(t.device->create_render_target_view(picture));
    auto picture_view = made(t.device->create_shader_resource_view(picture));
    auto point = made(t.device->create_sampler_state({Filter::point, AddressMode::clamp, AddressMode::clamp}));
    t.context->set_render_target(picture_target, nullptr);
    t.draw(testing::rect(0, 0, width, height, {1, 0, 0, 1}));
    t.context->set_render_target(t.view, nullptr);
    t.context->ps_set_shader(made(t.device->create_pixel_shader(testing::sampled_texture)));
    t.context->ps_set_shader_resources(0, {&picture_view, 1});
    t.context->ps_set_samplers(0, {&point, 1});
    t.draw({{0, 0, 0, 0, {0, 1}}, {width, 0, 0, 0, {1, 1}}, {0, height, 0, 0, {0, 0}}, {width, height, 0, 0, {1, 0}}});
    // Clearing the picture after the draw that reads it leaves that draw's result alone.
    const float cleared[4] = {0, 0, 0, 0};
    t.context->clear_render_target_view(*picture_target, cleared);
    const std::vector<uint8_t> pixels = t.pixels();
    int not_red = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) not_red += pixels[i + 2] != 255;
    EXPECT_EQ(not_red, 0) << threads << " threads";
  }
}

TEST(GpuContextTest, RemovedDeviceDrawsAndClearsNothing) {
  TinyTarget t(2, 1);
  t.bind(testing::rect(0, 0, 2, 1, {1, 1, 1, 1}));
  t.device->test_control().remove_device(Status::device_removed);
  t.clear(1, 1, 1, 1);
  t.context->draw_instanced(4, 1, 0, 0);
  EXPECT_EQ(t.coverage(), "..\n");
}

}  // namespace
}  // namespace host::gpu

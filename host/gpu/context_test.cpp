#include "host/gpu/context.h"

#include <numeric>

#include <gtest/gtest.h>

#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using testing::made;
using testing::TinyTarget;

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

#include "framework_windows/directx_renderer/render_pipelines.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/log_level.h"
#include "framework/scene/primitives.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/testing/software_device.h"
#include "host/gpu/context.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

class RenderPipelinesTest : public ::testing::Test {
 protected:
  RenderPipelinesTest() : created_(testing::software_device()) {}

  DirectXRenderPipelines pipelines() {
    auto made = DirectXRenderPipelines::create(*created_.device);
    EXPECT_TRUE(made.ok());
    return made.ok() ? std::move(made).value() : DirectXRenderPipelines{};
  }

  host::gpu::CreatedDevice created_;
};

TEST_F(RenderPipelinesTest, PipelinesStartWithTheirLabelsStridesAndCapacities) {
  DirectXRenderPipelines p = pipelines();
  const struct {
    const InstanceBuffer& buffer;
    const char* label;
    uint32_t stride;
    size_t capacity;
  } cases[] = {
      {p.shadow.instances, "shadow_pipeline", 112, 4},
      {p.quad.instances, "quad_pipeline", 160, 64},
      {p.path.tiles, "path_tile_pipeline", 56, 64},
      {p.path.curves, "path_curves", 40, 256},
      {p.path.paints, "path_paints", 112, 64},
      {p.underline.instances, "underline_pipeline", 64, 4},
      {p.monochrome_sprite.instances, "monochrome_sprite_pipeline", 112, 512},
      {p.subpixel_sprite.instances, "subpixel_sprite_pipeline", 112, 512},
      {p.polychrome_sprite.instances, "polychrome_sprite_pipeline", 96, 16},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.buffer.label, c.label);
    EXPECT_EQ(c.buffer.stride, c.stride) << c.label;
    EXPECT_EQ(c.buffer.capacity, c.capacity) << c.label;
    EXPECT_EQ(c.buffer.buffer->desc().byte_width, c.stride * c.capacity) << c.label;
    EXPECT_EQ(c.buffer.buffer->desc().structure_stride, c.stride) << c.label;
  }
  EXPECT_EQ(p.subpixel_sprite.blend_state->desc().src, host::gpu::BlendFactor::src1_color);
  EXPECT_EQ(p.subpixel_sprite.blend_state->desc().write_mask, 0x7);
  EXPECT_FALSE(p.opaque_quad.blend_state->desc().enable);
  EXPECT_TRUE(p.opaque_quad.depth_stencil_state->desc().depth_write);
  EXPECT_FALSE(p.quad.depth_stencil_state->desc().depth_write);
  EXPECT_EQ(p.quad.depth_stencil_state->desc().depth_func, host::gpu::Comparison::greater);
  // Every pipeline has a blend state of its own.
  EXPECT_NE(p.shadow.blend_state, p.quad.blend_state);
}

TEST_F(RenderPipelinesTest, AFailedCreateFailsTheWholeSet) {
  created_.device->test_control().inject(host::gpu::Call::create_pixel_shader, {host::gpu::Status::out_of_memory, false, 3});
  auto failed = DirectXRenderPipelines::create(*created_.device);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), host::gpu::status_error(host::gpu::Status::out_of_memory).to_string());
  created_.device->test_control().inject(host::gpu::Call::create_buffer, {host::gpu::Status::ok, true});
  EXPECT_EQ(DirectXRenderPipelines::create(*created_.device).error().to_string(), "the device returned no buffer");
}

TEST_F(RenderPipelinesTest, UploadsGrowBuffersByPowersOfTwoAndNeverShrinkThem) {
  DirectXRenderPipelines p = pipelines();
  auto& log = brix::testing::LogCapture::installed();
  std::optional<base::testing::ScopedLogLevel> debug(base::log::Level::Debug);
  log.take();
  std::vector<brix::Quad> quads(65);
  quads[64].order = 77;
  ASSERT_TRUE(p.quad.instances.upload(*created_.device, *created_.context, quads.data(), quads.size()).ok());
  EXPECT_EQ(p.quad.instances.capacity, 128u);
  auto lines = log.take();
  debug.reset();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Debug);
  EXPECT_EQ(lines[0].target, "brix_windows::directx_renderer");
  EXPECT_EQ(lines[0].message, "Updating quad_pipeline buffer size from 64 to 128");

  std::vector<brix::Shadow> shadows(5);
  ASSERT_TRUE(p.shadow.instances.upload(*created_.device, *created_.context, shadows.data(), 5).ok());
  EXPECT_EQ(p.shadow.instances.capacity, 8u);
  ASSERT_TRUE(p.shadow.instances.upload(*created_.device, *created_.context, shadows.data(), 3).ok());
  EXPECT_EQ(p.shadow.instances.capacity, 8u);
}

TEST_F(RenderPipelinesTest, AboveTheByteLimitTheUploadFailsAndKeepsTheBuffer) {
  DirectXRenderPipelines p = pipelines();
  auto buffer = p.quad.instances.buffer;
  brix::Quad quad;
  auto failed = p.quad.instances.upload(*created_.device, *created_.context, &quad, 1677722);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(),
            "quad_pipeline buffer needs 1677722 elements of 160 bytes, above the maximum of 268435456 bytes");
  EXPECT_EQ(p.quad.instances.buffer, buffer);
  EXPECT_EQ(p.quad.instances.capacity, 64u);
  // Exactly the largest count fits: the capacity stops there instead of the next power of two.
  EXPECT_EQ(grown_capacity(1677721, 160), 1677721u);
  EXPECT_EQ(grown_capacity(1, 40), 1u);
  EXPECT_EQ(grown_capacity(65, 160), 128u);
  EXPECT_EQ(create_structured_buffer(*created_.device, 160, uint64_t(1) << 40).error().to_string(),
            "structured buffer size overflows u32");
}

TEST_F(RenderPipelinesTest, AFailedMapIsReturned) {
  DirectXRenderPipelines p = pipelines();
  created_.device->test_control().inject(host::gpu::Call::map, {host::gpu::Status::device_removed});
  brix::Underline underline;
  auto failed = p.underline.instances.upload(*created_.device, *created_.context, &underline, 1);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), host::gpu::status_error(host::gpu::Status::device_removed).to_string());
}

}  // namespace
}  // namespace brix_windows

#include "framework_windows/fast/dynamic_textures.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/log_capture.h"
#include "framework_windows/testing/software_device.h"
#include "host/gpu/context.h"
#include "host/gpu/objects.h"

namespace brix_windows {
namespace {

class DynamicTexturesTest : public ::testing::Test {
 protected:
  DynamicTexturesTest() : created_(testing::software_device()), registry_(created_.device, created_.context) {}

  std::vector<uint8_t> texels(uint32_t key) {
    auto view = registry_.lookup_view({key, dynamic_texture_kind});
    return view ? created_.context->read_texture(*view->texture()) : std::vector<uint8_t>{};
  }

  host::gpu::CreatedDevice created_;
  DynamicTextureRegistry registry_;
};

TEST_F(DynamicTexturesTest, TheFrameworksIdMinusTheBaseIsTheKey) {
  std::vector<uint8_t> pixels(4 * 2 * 4, 9);
  ASSERT_TRUE(registry_.create(0x20000005, 4, 2, pixels).ok());
  auto view = registry_.lookup_view({5, dynamic_texture_kind});
  ASSERT_TRUE(view);
  EXPECT_EQ(view->texture()->desc().format, host::gpu::Format::bgra8_unorm);
  EXPECT_EQ(texels(5), pixels);
}

TEST_F(DynamicTexturesTest, AtlasTextureIndicesNeverFindADynamicTexture) {
  std::vector<uint8_t> pixels(4, 9);
  ASSERT_TRUE(registry_.create(0x20000000, 1, 1, pixels).ok());
  for (uint32_t kind : {0u, 1u, 2u}) EXPECT_FALSE(registry_.lookup_view({0, kind})) << kind;
  EXPECT_TRUE(registry_.lookup_view({0, dynamic_texture_kind}));
}

TEST_F(DynamicTexturesTest, CreateAndUpdateRefuseBadSizesAndShortBuffers) {
  std::vector<uint8_t> pixels(8 * 8 * 4, 1);
  EXPECT_EQ(registry_.create(0x20000001, 0, 8, pixels).error().to_string(),
            "dynamic texture dimensions must be positive");
  EXPECT_EQ(registry_.create(0x20000001, 8, 8, std::span(pixels).first(255)).error().to_string(),
            "dynamic texture update is shorter than the region");
  EXPECT_FALSE(registry_.lookup_view({1, dynamic_texture_kind}));
  EXPECT_EQ(registry_.update(0x20000001, {0, 0, 1, 1}, pixels).error().to_string(), "dynamic texture was not created");
  ASSERT_TRUE(registry_.create(0x20000001, 8, 8, pixels).ok());
  const struct {
    DynamicTextureRegion region;
    size_t bytes;
    const char* error;
  } cases[] = {
      {{1, 0, 8, 1}, 256, "dynamic texture update is outside the texture"},  // one past the right edge
      {{0, 0, 4, 0}, 256, "dynamic texture update is outside the texture"},  // zero height
      {{-1, 0, 2, 2}, 256, "dynamic texture update is outside the texture"},
      {{2, 2, 3, 3}, 3 * 3 * 4 - 1, "dynamic texture update is shorter than the region"},
      {{2, 2, 3, 3}, 3 * 3 * 4, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(c.bytes, 200);
    auto result = registry_.update(0x20000001, c.region, bytes);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.ok());
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().to_string(), c.error);
    }
  }
  auto after = texels(1);
  EXPECT_EQ(after[(2 * 8 + 2) * 4], 200);
  EXPECT_EQ(after[(1 * 8 + 1) * 4], 1);
  registry_.remove(0x20000001);
  EXPECT_FALSE(registry_.lookup_view({1, dynamic_texture_kind}));
}

TEST_F(DynamicTexturesTest, AfterADeviceLossTheFirstUpdateMakesTheTextureAgain) {
  auto& log = brix::testing::LogCapture::installed();
  std::vector<uint8_t> pixels(640 * 480 * 4, 5);
  ASSERT_TRUE(registry_.create(0x20000002, 640, 480, pixels).ok());
  host::gpu::CreatedDevice fresh = testing::software_device();
  registry_.handle_device_lost(fresh.device, fresh.context);
  EXPECT_FALSE(registry_.lookup_view({2, dynamic_texture_kind}));
  log.take();
  ASSERT_TRUE(registry_.update(0x20000002, {0, 0, 2, 2}, std::span(pixels).first(16)).ok());
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Warn);
  EXPECT_EQ(lines[0].target, "brix_windows::fast::dynamic_textures");
  EXPECT_EQ(lines[0].message,
            "recreated Size { 640 × 480 } dynamic texture after a lost device; its contents are incomplete until the "
            "next full-frame upload");
  EXPECT_TRUE(registry_.lookup_view({2, dynamic_texture_kind}));
}

}  // namespace
}  // namespace brix_windows

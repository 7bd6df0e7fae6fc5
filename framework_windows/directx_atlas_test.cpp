#include "framework_windows/directx_atlas.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/testing/log_capture.h"
#include "framework_windows/testing/software_device.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

using brix::AtlasKey;
using brix::AtlasTile;

AtlasKey glyph(uint32_t glyph_id, bool emoji = false) {
  brix::AtlasGlyphKey key;
  key.font_id = 7;
  key.glyph_id = glyph_id;
  key.font_size = 14;
  key.is_emoji = emoji;
  return {key};
}

AtlasKey image(uint64_t id) { return {brix::AtlasImageKey{id, 0}}; }

// A build callback that makes width x height pixels of one byte value and counts its calls.
brix::AtlasBuild pixels(int32_t width, int32_t height, uint32_t bytes_per_pixel, uint8_t value, int* calls = nullptr) {
  return [=]() -> base::Result<std::optional<brix::AtlasImage>> {
    if (calls != nullptr) ++*calls;
    brix::AtlasImage image;
    image.size = {width, height};
    image.bytes = std::vector<uint8_t>(size_t(width) * height * bytes_per_pixel, value);
    return std::optional(std::move(image));
  };
}

class DirectXAtlasTest : public ::testing::Test {
 protected:
  DirectXAtlasTest() : created_(testing::software_device()), atlas_(created_.device, created_.context) {}

  AtlasTile insert(const AtlasKey& key, brix::AtlasBuild build) {
    auto tile = atlas_.get_or_insert_with(key, std::move(build));
    EXPECT_TRUE(tile.ok());
    EXPECT_TRUE(tile.ok() && tile.value().has_value());
    return tile.ok() && tile.value() ? *tile.value() : AtlasTile{};
  }

  host::gpu::TextureDesc texture_desc(brix::AtlasTextureId id) {
    auto view = atlas_.texture_view(id);
    EXPECT_TRUE(view);
    return view ? view->texture()->desc() : host::gpu::TextureDesc{};
  }

  size_t texture_creations() {
    size_t n = 0;
    for (const auto& call : created_.device->test_control().calls()) n += call.call == host::gpu::Call::create_texture;
    return n;
  }

  host::gpu::CreatedDevice created_;
  DirectXAtlas atlas_;
};

TEST_F(DirectXAtlasTest, TheSameKeyIsBuiltOnceAndGivesTheSameTile) {
  int calls = 0;
  AtlasTile first = insert(glyph(1), pixels(10, 12, 1, 200, &calls));
  AtlasTile second = insert(glyph(1), pixels(10, 12, 1, 200, &calls));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first.texture_id, second.texture_id);
  EXPECT_EQ(first.tile_id, second.tile_id);
  EXPECT_EQ(first.bounds, second.bounds);
  EXPECT_EQ(first.texture_id.kind, 0u);
  EXPECT_EQ(first.bounds.size, (brix::Size<int32_t>{10, 12}));
  // The pixels are in the texture at the tile's place.
  auto texels = created_.context->read_texture(*atlas_.texture_view(first.texture_id)->texture());
  EXPECT_EQ(texels[size_t(first.bounds.origin.y + 3) * 1024 + first.bounds.origin.x + 4], 200);
}

TEST_F(DirectXAtlasTest, GlyphFlagsChooseTheTextureKind) {
  brix::AtlasGlyphKey subpixel;
  subpixel.subpixel = true;
  EXPECT_EQ(insert({subpixel}, pixels(4, 4, 4, 9)).texture_id.kind, 2u);
  EXPECT_EQ(insert(glyph(2, true), pixels(4, 4, 4, 9)).texture_id.kind, 1u);
  EXPECT_EQ(insert({brix::AtlasSvgKey{"icons/x.svg", {16, 16}}}, pixels(16, 16, 1, 9)).texture_id.kind, 0u);
  EXPECT_EQ(insert(image(3), pixels(4, 4, 4, 9)).texture_id.kind, 1u);
}

TEST_F(DirectXAtlasTest, NothingBuiltOrAFailedBuildCachesNothing) {
  int calls = 0;
  auto nothing = [&]() -> base::Result<std::optional<brix::AtlasImage>> {
    ++calls;
    return std::optional<brix::AtlasImage>();
  };
  EXPECT_FALSE(atlas_.get_or_insert_with(glyph(1), nothing).value().has_value());
  EXPECT_FALSE(atlas_.get_or_insert_with(glyph(1), nothing).value().has_value());
  EXPECT_EQ(calls, 2);
  auto failed = atlas_.get_or_insert_with(glyph(1), [] () -> base::Result<std::optional<brix::AtlasImage>> {
    return base::Error("no such glyph");
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "no such glyph");
  insert(glyph(1), pixels(3, 3, 1, 1, &calls));
  EXPECT_EQ(calls, 3);
}

TEST_F(DirectXAtlasTest, ALargeImageGetsATextureJustBigEnough) {
  AtlasTile tile = insert(image(1), pixels(2000, 300, 4, 255));
  host::gpu::TextureDesc desc = texture_desc(tile.texture_id);
  EXPECT_EQ(desc.width, 2000u);
  EXPECT_EQ(desc.height, 1024u);
  EXPECT_EQ(desc.format, host::gpu::Format::bgra8_unorm);
}

TEST_F(DirectXAtlasTest, AnOversizeRequestFailsWithoutMakingATexture) {
  const size_t before = texture_creations();
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto tile = atlas_.get_or_insert_with(image(1), pixels(20000, 10, 4, 255));
    ASSERT_FALSE(tile.ok());
    EXPECT_EQ(tile.error().to_string(), "failed to allocate");
  }
  EXPECT_EQ(texture_creations(), before);
  EXPECT_FALSE(atlas_.texture_view({0, 1}));
}

TEST_F(DirectXAtlasTest, AFreedSlotIsTakenByTheNextNewTexture) {
  AtlasTile a = insert(image(1), pixels(2000, 300, 4, 255));
  AtlasTile b = insert(image(2), pixels(1500, 1500, 4, 255));
  EXPECT_EQ(a.texture_id.index, 0u);
  EXPECT_EQ(b.texture_id.index, 1u);
  atlas_.remove(image(1));
  EXPECT_FALSE(atlas_.texture_view(a.texture_id));
  AtlasTile c = insert(image(3), pixels(1900, 1900, 4, 255));
  EXPECT_EQ(c.texture_id.index, 0u);
  EXPECT_EQ(texture_desc(c.texture_id).width, 1900u);
  // Removing a key that is not cached changes nothing.
  atlas_.remove(image(99));
  EXPECT_TRUE(atlas_.texture_view(b.texture_id));
}

TEST_F(DirectXAtlasTest, OpaquePolychromeTilesAreKnownWhileCullingIsOn) {
  AtlasTile opaque = insert(image(1), pixels(4, 4, 4, 255));
  auto translucent_build = [] () -> base::Result<std::optional<brix::AtlasImage>> {
    brix::AtlasImage image;
    image.size = {2, 2};
    std::vector<uint8_t> bytes(16, 255);
    bytes[7] = 254;
    image.bytes = std::move(bytes);
    return std::optional(std::move(image));
  };
  AtlasTile translucent = insert(image(2), translucent_build);
  EXPECT_TRUE(atlas_.is_opaque({opaque.texture_id.index, 1, opaque.tile_id}));
  EXPECT_FALSE(atlas_.is_opaque({translucent.texture_id.index, 1, translucent.tile_id}));
  atlas_.set_overdraw_culling_disabled(true);
  EXPECT_FALSE(atlas_.is_opaque({opaque.texture_id.index, 1, opaque.tile_id}));
  AtlasTile later = insert(image(3), pixels(4, 4, 4, 255));
  EXPECT_FALSE(atlas_.is_opaque({later.texture_id.index, 1, later.tile_id}));
}

TEST_F(DirectXAtlasTest, ChangedTilesOverflowIntoAllChanged) {
  for (uint32_t i = 0; i < 4096; ++i) insert(glyph(i), pixels(1, 1, 1, 1));
  ChangedTiles taken = atlas_.take_changed_tiles();
  ASSERT_TRUE(std::holds_alternative<AtlasTileSet>(taken));
  EXPECT_EQ(std::get<AtlasTileSet>(taken).size(), 4096u);
  EXPECT_EQ(std::get<AtlasTileSet>(atlas_.take_changed_tiles()).size(), 0u);
  for (uint32_t i = 0; i < 4097; ++i) insert(glyph(10000 + i), pixels(1, 1, 1, 1));
  EXPECT_TRUE(std::holds_alternative<AllTilesChanged>(atlas_.take_changed_tiles()));
}

TEST_F(DirectXAtlasTest, AShortPixelBufferIsLoggedAndNotUploaded) {
  auto& log = brix::testing::LogCapture::installed();
  log.take();
  auto short_build = [] () -> base::Result<std::optional<brix::AtlasImage>> {
    brix::AtlasImage image;
    image.size = {4, 4};
    image.bytes = std::vector<uint8_t>(15, 77);
    return std::optional(std::move(image));
  };
  AtlasTile tile = insert(glyph(1), short_build);
  EXPECT_EQ(tile.bounds.size, (brix::Size<int32_t>{4, 4}));
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Error);
  EXPECT_EQ(lines[0].target, "brix_windows::directx_atlas");
  EXPECT_EQ(lines[0].message,
            "DirectXAtlasTexture::upload: source slice is 15 bytes but the 4x4 region requires 16 bytes; skipping "
            "upload to avoid a driver over-read");
  auto texels = created_.context->read_texture(*atlas_.texture_view(tile.texture_id)->texture());
  EXPECT_EQ(texels[size_t(tile.bounds.origin.y) * 1024 + tile.bounds.origin.x], 0);
}

TEST_F(DirectXAtlasTest, AfterADeviceLossEveryKeyIsBuiltAgain) {
  int calls = 0;
  insert(glyph(1), pixels(5, 5, 1, 3, &calls));
  atlas_.take_changed_tiles();
  host::gpu::CreatedDevice fresh = testing::software_device();
  atlas_.handle_device_lost(fresh.device, fresh.context);
  EXPECT_TRUE(std::holds_alternative<AllTilesChanged>(atlas_.take_changed_tiles()));
  EXPECT_FALSE(atlas_.texture_view({0, 0}));
  insert(glyph(1), pixels(5, 5, 1, 3, &calls));
  insert(glyph(1), pixels(5, 5, 1, 3, &calls));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace brix_windows

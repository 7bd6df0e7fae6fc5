#include "framework_windows/fast/layers/tile_cache.h"

#include <gtest/gtest.h>

#include "framework_windows/directx_devices.h"
#include "host/gpu/device.h"
#include "host/gpu/test_control.h"

namespace brix_windows {
namespace {

brix::LayerTileRecord layer(uint32_t id, int64_t generation, uint32_t tile_size = 64,
                            std::vector<brix::TileCoord> dirty = {}) {
  brix::LayerTileRecord r;
  r.id = id;
  r.generation = generation;
  r.tile_size = tile_size;
  r.dirty_tiles = std::move(dirty);
  return r;
}

GlobalParams params_for(uint32_t size) {
  GlobalParams p;
  p.global_viewport_size[0] = p.global_viewport_size[1] = float(size);
  return p;
}

class LayerTileCacheTest : public ::testing::Test {
 protected:
  // Plans and prepares one frame; the plan.
  std::vector<PlannedTile> frame(const std::vector<brix::LayerTileRecord>& records,
                                 const std::vector<brix::LayerTileRef>& refs) {
    std::vector<PlannedTile> plan = cache.plan(records, refs);
    base::Result<void> prepared = cache.prepare(*devices.device, records, plan, params_for);
    EXPECT_TRUE(prepared.ok()) << prepared.error().to_string();
    return plan;
  }

  DirectXDevices devices = DirectXDevices::create().value();
  LayerTileCache cache;
};

TEST_F(LayerTileCacheTest, OnlyStaleOrMissingTilesArePlannedInOrder) {
  const std::vector<brix::LayerTileRef> refs{{7, 0, 0}, {7, -1, 0}, {7, 0, 0}, {9, 0, 0}, {3, 1, 0}};
  // Layer 3 has no record: its reference plans nothing. Duplicates collapse; x is signed.
  EXPECT_EQ(frame({layer(7, 1), layer(9, 1)}, refs), (std::vector<PlannedTile>{{0, -1, 0}, {0, 0, 0}, {1, 0, 0}}));
  // The same generation again: everything is cached.
  EXPECT_TRUE(frame({layer(7, 1), layer(9, 1)}, refs).empty());
  // Two tiles with the same coordinate in different layers are different entries.
  EXPECT_EQ(cache.tiles.size(), 3u);
}

TEST_F(LayerTileCacheTest, AOneStepGenerationInvalidatesOnlyTheDirtyTiles) {
  const std::vector<brix::LayerTileRef> refs{{7, 0, 0}, {7, 1, 0}};
  frame({layer(7, 1)}, refs);
  const auto kept = cache.tiles.at({7, 1, 0}).texture;
  EXPECT_EQ(frame({layer(7, 2, 64, {{0, 0}})}, refs), (std::vector<PlannedTile>{{0, 0, 0}}));
  EXPECT_EQ(cache.tiles.at({7, 1, 0}).texture, kept);
  EXPECT_EQ(cache.tiles.at({7, 1, 0}).generation, 2);
  // A jump by two re-plans every tile.
  EXPECT_EQ(frame({layer(7, 4)}, refs).size(), 2u);
  // A new tile size re-plans every tile and gives it a new texture of that size.
  EXPECT_EQ(frame({layer(7, 5, 32)}, refs).size(), 2u);
  EXPECT_NE(cache.tiles.at({7, 1, 0}).texture, kept);
  EXPECT_EQ(cache.tiles.at({7, 1, 0}).texture_size, 32u);
}

TEST_F(LayerTileCacheTest, ALayerUnseenForMoreThan120PlansGivesItsTexturesToTheFreeList) {
  std::vector<brix::LayerTileRef> refs;
  for (int32_t x = 0; x < 10; ++x) refs.push_back({7, x, 0});
  frame({layer(7, 1)}, refs);
  for (int i = 0; i < 120; ++i) frame({}, {});
  EXPECT_EQ(cache.tiles.size(), 10u);
  frame({}, {});
  EXPECT_TRUE(cache.tiles.empty());
  EXPECT_EQ(cache.free_textures.size(), 8u);
  // A free texture of the right size is taken instead of a new one.
  frame({layer(8, 1)}, {{8, 0, 0}});
  EXPECT_EQ(cache.free_textures.size(), 7u);
  EXPECT_TRUE(cache.tiles.at({8, 0, 0}).texture);
}

TEST_F(LayerTileCacheTest, TheBudgetNeverEvictsTheFramesOwnTiles) {
  cache.budget_bytes = 64 * 64 * 4;
  EXPECT_EQ(frame({layer(7, 1)}, {{7, 0, 0}, {7, 1, 0}}).size(), 2u);
  EXPECT_EQ(cache.tiles.size(), 2u);
  // The next frame names one tile: the other, oldest, goes.
  frame({layer(7, 1)}, {{7, 1, 0}});
  EXPECT_EQ(cache.tiles.size(), 1u);
  EXPECT_TRUE(cache.tiles.contains({7, 1, 0}));
}

TEST_F(LayerTileCacheTest, TheBudgetIsSixtyFourMebibytes) {
  EXPECT_EQ(LayerTileCache().budget_bytes, 64u << 20);
  // 1024 tiles of 128 x 128 fill it; the 1025th, named alone, evicts the oldest of them.
  std::vector<brix::LayerTileRef> refs;
  for (int32_t x = 0; x < 1024; ++x) refs.push_back({7, x, 0});
  frame({layer(7, 1, 128)}, refs);
  EXPECT_EQ(cache.tiles.size(), 1024u);
  frame({layer(7, 1, 128)}, {{7, 1024, 0}});
  EXPECT_EQ(cache.tiles.size(), 1024u);
  EXPECT_FALSE(cache.tiles.contains({7, 0, 0}));
}

// Over the budget, free textures go first, then the tiles unused for longest, ties broken by
// layer and coordinate.
TEST_F(LayerTileCacheTest, EvictionTakesFreeTexturesThenTheOldestTiles) {
  constexpr uint64_t tile = 64 * 64 * 4;
  frame({layer(7, 1)}, {{7, 1, 0}});
  frame({layer(7, 1), layer(9, 1)}, {{9, 0, 0}, {7, 0, 0}});
  frame({layer(3, 1)}, {{3, 0, 0}});
  // Layer 3 goes stale and hands its texture to the free list.
  for (int i = 0; i < 121; ++i) frame({layer(7, 1), layer(9, 1)}, {{9, 0, 0}, {7, 0, 0}, {7, 1, 0}});
  ASSERT_EQ(cache.free_textures.size(), 1u);
  ASSERT_EQ(cache.tiles.size(), 3u);

  cache.budget_bytes = 3 * tile;
  frame({layer(7, 1), layer(9, 1)}, {{9, 0, 0}});
  EXPECT_TRUE(cache.free_textures.empty());
  EXPECT_EQ(cache.tiles.size(), 3u);

  // (7, 0, 0), (7, 1, 0) and (9, 0, 0) were last named together; 9 was named since.
  cache.budget_bytes = 2 * tile;
  frame({layer(7, 1), layer(9, 1)}, {{9, 0, 0}});
  EXPECT_FALSE(cache.tiles.contains({7, 0, 0}));
  EXPECT_TRUE(cache.tiles.contains({7, 1, 0}));
  cache.budget_bytes = tile;
  frame({layer(7, 1), layer(9, 1)}, {{9, 0, 0}});
  EXPECT_EQ(cache.tiles.size(), 1u);
  EXPECT_TRUE(cache.tiles.contains({9, 0, 0}));
}

TEST_F(LayerTileCacheTest, ATextureTheDeviceDoesNotReturnIsAnError) {
  devices.device->test_control().inject(host::gpu::Call::create_texture, {.no_object = true});
  const std::vector<brix::LayerTileRecord> records{layer(7, 1)};
  std::vector<PlannedTile> plan = cache.plan(records, std::vector<brix::LayerTileRef>{{7, 0, 0}});
  base::Result<void> prepared = cache.prepare(*devices.device, records, plan, params_for);
  ASSERT_FALSE(prepared.ok());
  EXPECT_EQ(prepared.error().to_string(), "creating a layer tile texture");
  cache.clear();
  EXPECT_TRUE(cache.empty());
  EXPECT_FALSE(cache.sampler);
  EXPECT_TRUE(cache.globals.empty());
}

TEST_F(LayerTileCacheTest, APlannedTileOutsideTheRecordsEndsTheProgram) {
  const std::vector<brix::LayerTileRecord> records{layer(7, 1)};
  std::vector<PlannedTile> plan = cache.plan(records, std::vector<brix::LayerTileRef>{{7, 0, 0}});
  plan[0].record_index = 3;
  EXPECT_DEATH((void)cache.prepare(*devices.device, records, plan, params_for),
               "a planned layer tile names no layer-tile record");
}

}  // namespace
}  // namespace brix_windows

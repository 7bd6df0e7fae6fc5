#include "framework_windows/fast/layers/raster.h"

#include <gtest/gtest.h>

#include "framework/scene/layer_tiles.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/png_files.h"
#include "framework_windows/testing/sample_scene.h"
#include "host/gpu/device.h"
#include "host/gpu/test_control.h"

namespace brix_windows {
namespace {

using testing::filled;
using testing::hsla;
using testing::rect;

constexpr uint32_t kLayer = 5;
constexpr uint32_t kTile = 64;
constexpr float kOriginX = 20, kOriginY = 10;

// What the layer paints, in its own coordinates: across the four tiles (0..1, 0..1).
void paint_layer_content(brix::Scene& scene, float dx, float dy) {
  scene.insert_primitive(filled(rect(dx + 10, dy + 10, 100, 90), hsla(0.6f, 0.7f, 0.5f, 1), 12, 3,
                                hsla(0.1f, 0.9f, 0.5f, 1)));
  scene.insert_primitive(filled(rect(dx + 40, dy + 30, 70, 40), hsla(0.95f, 0.6f, 0.5f, 1)));
}

brix::PolychromeSprite tile_sprite(int32_t x, int32_t y) {
  brix::PolychromeSprite s = brix::testing::image(
      rect(kOriginX + float(x) * kTile, kOriginY + float(y) * kTile, float(kTile), float(kTile)));
  s.tile.texture_id = {brix::kLayerTileTextureBase + kLayer, brix::kLayerTileTextureKind};
  s.tile.tile_id = (uint32_t(x + 2048) << 16) | uint32_t(y + 2048);
  s.tile.bounds = {{0, 0}, {int32_t(kTile), int32_t(kTile)}};
  return s;
}

// A window scene that shows the retained layer through its four tiles, behind a quad.
brix::Scene layer_scene(int64_t generation) {
  brix::Scene content;
  paint_layer_content(content, 0, 0);
  brix::RoundedClipScene::build(content);
  brix::Scene scene;
  brix::LayerTileRecord record;
  record.id = kLayer;
  record.tile_size = kTile;
  record.generation = generation;
  // Cleared to the window's white: what the layer leaves uncovered is composited as opaque
  // white, so its edges blend exactly as painted straight onto the window.
  std::fill(std::begin(record.clear_color), std::end(record.clear_color), 1.0f);
  record.paint_states = brix::new_paint_state(std::move(content));
  scene.layer_tiles.push_back(std::move(record));
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 2; ++x) scene.insert_primitive(tile_sprite(x, y));
  }
  scene.insert_primitive(filled(rect(100, 100, 80, 40), hsla(0.3f, 0.5f, 0.4f, 1)));
  brix::RoundedClipScene::build(scene);
  return scene;
}

// The same picture painted straight into the window.
brix::Scene direct_scene() {
  brix::Scene scene;
  paint_layer_content(scene, kOriginX, kOriginY);
  scene.insert_primitive(filled(rect(100, 100, 80, 40), hsla(0.3f, 0.5f, 0.4f, 1)));
  brix::RoundedClipScene::build(scene);
  return scene;
}

constexpr int32_t raster_width = 200, raster_height = 150;

TEST(LayerRasterTest, ALayerShownThroughItsTilesLooksAsIfPaintedDirectly) {
  testing::OffscreenRenderer r(raster_width, raster_height);
  brix::Scene scene = layer_scene(1);
  const std::vector<uint8_t> tiled = r.draw(scene);
  brix::Scene direct = direct_scene();
  const std::vector<uint8_t> expected = r.draw(direct);
  testing::save_png("layer_tiles", tiled, raster_width, raster_height);
  testing::save_png("layer_direct", expected, raster_width, raster_height);
  // One step of rounding per channel is allowed.
  EXPECT_EQ(testing::differing_bytes(tiled, expected, 1), 0u);
  EXPECT_EQ(r.renderer->fast_frame().layer_tiles.tiles.size(), 4u);

  // The next frame of the same generation draws no tile again.
  host::gpu::TestControl& control = r.devices.device->test_control();
  const uint64_t clears = control.count(host::gpu::Call::clear_render_target_view);
  brix::Scene again = layer_scene(1);
  EXPECT_EQ(r.draw(again), tiled);
  EXPECT_EQ(control.count(host::gpu::Call::clear_render_target_view), clears + 1);  // the window's own
}

TEST(LayerRasterTest, AFrameWithoutLayersDoesNoWorkForThem) {
  testing::OffscreenRenderer r(raster_width, raster_height);
  host::gpu::TestControl& control = r.devices.device->test_control();
  control.clear_calls();
  brix::Scene direct = direct_scene();
  ASSERT_TRUE(rasterize_planned_layer_tiles(*r.renderer, direct).ok());
  for (size_t call = 0; call < size_t(host::gpu::Call::count_); ++call) {
    EXPECT_EQ(control.count(host::gpu::Call(call)), 0u) << host::gpu::call_name(host::gpu::Call(call));
  }
}

TEST(LayerRasterTest, AFailedTileDrawLeavesNoTargetAndAnEmptyCache) {
  testing::OffscreenRenderer r(raster_width, raster_height);
  host::gpu::TestControl& control = r.devices.device->test_control();
  control.inject(host::gpu::Call::create_texture, {.skip = 1});
  control.set_recording(true);
  brix::Scene scene = layer_scene(1);
  base::Result<void> drawn = rasterize_planned_layer_tiles(*r.renderer, scene);
  ASSERT_FALSE(drawn.ok());
  EXPECT_TRUE(r.renderer->fast_frame().layer_tiles.empty());
  std::vector<host::gpu::LoggedCall> calls = control.calls();
  std::erase_if(calls, [](const host::gpu::LoggedCall& c) { return c.call != host::gpu::Call::set_render_targets; });
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().object, 0u);  // no target left bound
  control.set_recording(false);
  // The next frame plans every tile again and shows the layer.
  brix::Scene next = layer_scene(1);
  brix::Scene direct = direct_scene();
  EXPECT_EQ(testing::differing_bytes(r.draw(next), r.draw(direct), 1), 0u);
}

TEST(LayerRasterTest, TileReferencesInsideARoundedClipAreCollected) {
  brix::Scene scene;
  brix::LayerTileRecord record;
  record.id = kLayer;
  record.tile_size = kTile;
  scene.layer_tiles.push_back(record);
  scene.push_rounded_clip(brix::testing::open_clip(rect(0, 0, 100, 100), 10));
  scene.insert_primitive(tile_sprite(-1, 1));
  scene.push_rounded_clip(brix::testing::close_clip());
  brix::RoundedClipScene::build(scene);
  EXPECT_EQ(collect_scene_tile_refs(scene), (std::vector<brix::LayerTileRef>{{kLayer, -1, 1}}));
}

}  // namespace
}  // namespace brix_windows

#include "framework/scene/surface_scenes.h"

#include <gtest/gtest.h>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

TEST(SurfaceScenesTest, RangesAreReplayedInOrderAndFinished) {
  Scene source;
  source.insert_primitive(quad(rect(0, 0, 10, 10)));
  source.insert_primitive(shadow(rect(0, 0, 10, 10)));
  source.insert_primitive(underline(rect(0, 0, 10, 10)));

  base::Result<Scene> empty = scene_for_surface_ranges(source, {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->ops.empty());

  base::Result<Scene> reordered = scene_for_surface_ranges(source, {{2, 3}, {0, 1}});
  ASSERT_TRUE(reordered);
  EXPECT_EQ(reordered->underlines.at(0).order, 1u);
  EXPECT_EQ(reordered->quads.at(0).order, 2u);

  base::Result<Scene> broken = scene_for_surface_ranges(source, {{0, 1}, {2, 9}});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().to_string(), "scene replay range ends past the scene");
}

TEST(SurfaceScenesTest, TileScenesTakeWhatTouchesTheTileMovedToItsOrigin) {
  Scene layer;
  layer.insert_primitive(quad(rect(100, 10, 50, 20)));  // straddles tiles 0 and 1
  layer.push_rounded_clip(open_clip(rect(130, 0, 60, 60)));
  layer.insert_primitive(shadow(rect(140, 10, 10, 10)));
  layer.push_rounded_clip(close_clip());
  LayerTileRecord record;
  record.id = 3;
  record.tile_size = 128;
  record.paint_states = new_paint_state(std::move(layer));

  Scene first = scene_for_layer_tile(record, 0, 0);
  ASSERT_EQ(first.quads.size(), 1u);
  EXPECT_EQ(first.quads[0].bounds, rect(100, 10, 50, 20));
  // The clip markers came along; its empty content makes no sprite.
  EXPECT_EQ(first.rounded_clips.size(), 1u);
  EXPECT_TRUE(first.polychrome_sprites.empty());

  Scene second = scene_for_layer_tile(record, 1, 0);
  ASSERT_EQ(second.quads.size(), 1u);
  EXPECT_EQ(second.quads[0].bounds, rect(-28, 10, 50, 20));
  EXPECT_EQ(second.rounded_clips.at(0).clip.bounds, rect(2, 0, 60, 60));
  ASSERT_EQ(second.polychrome_sprites.size(), 1u);  // the clip's content, split off
  EXPECT_TRUE(second.rounded_clip_scene_built);

  // An entry with bounds is skipped for tiles it does not overlap.
  auto bounded = std::make_shared<std::vector<PaintStateEntry>>(*record.paint_states);
  (*bounded)[0].bounds = rect(0, 0, 128, 128);
  record.paint_states = bounded;
  EXPECT_TRUE(scene_for_layer_tile(record, 1, 0).ops.empty());
}

// An inset shadow paints its box around the hole: a tile that holds only part of the ring
// takes the shadow, though the hole lies in another tile.
TEST(SurfaceScenesTest, TileScenesTakeAnInsetShadowWhoseRingReachesThem) {
  Scene layer;
  Shadow ring = shadow(rect(120, 10, 100, 100));
  ring.inset = 1;
  ring.shape_bounds = rect(130, 20, 80, 80);
  layer.insert_primitive(ring);
  LayerTileRecord record;
  record.id = 3;
  record.tile_size = 128;
  record.paint_states = new_paint_state(std::move(layer));

  Scene left = scene_for_layer_tile(record, 0, 0);
  ASSERT_EQ(left.shadows.size(), 1u);
  EXPECT_EQ(left.shadows[0].bounds, rect(120, 10, 100, 100));
  EXPECT_EQ(scene_for_layer_tile(record, 1, 0).shadows.size(), 1u);
  EXPECT_TRUE(scene_for_layer_tile(record, 0, 1).ops.empty());
}

}  // namespace
}  // namespace brix

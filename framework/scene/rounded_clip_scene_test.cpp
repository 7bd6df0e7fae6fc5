/*
 * Paints small scenes, runs RoundedClipScene::build and reads back the draw orders, layer-tile
 * records and sub-scenes it leaves. Draw orders follow overlap: a primitive that touches nothing
 * painted earlier gets 1, and one that covers earlier content goes above it. Content painted
 * between an open and its close is looked for in the sub-scene behind the clip's record, and
 * everything else at the root. The later cases add layers, retained tiles, native views and a
 * second frame.
 */
#include "framework/scene/rounded_clip_scene.h"

#include <gtest/gtest.h>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// Follows the first paint state only, so the record must already hold a list whose first entry has
// a state with a scene.
const Scene& content_of(const LayerTileRecord& record) { return *record.paint_states->at(0).state->scene; }

TEST(RoundedClipSceneTest, SceneWithoutClipsIsOnlyFinished) {
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.push_layer(rect(0, 0, 10, 10));
  scene.insert_primitive(quad(rect(5, 5, 10, 10)));
  scene.pop_layer();
  // Overlaps neither earlier quad, so it gets order 1 again although it is painted last.
  scene.insert_primitive(quad(rect(20, 20, 10, 10)));
  scene.insert_animated_sprite(glyph(rect(0, 0, 3, 3)), {});
  ASSERT_EQ(orders(scene.quads), (std::vector<uint32_t>{1, 2, 1}));  // the layer was filed when it closed
  RoundedClipScene::build(scene);
  // Sorting keeps the two order-1 quads in painting order, which puts the one at (20, 20) at index
  // 1.
  EXPECT_EQ(orders(scene.quads), (std::vector<uint32_t>{1, 1, 2}));
  EXPECT_EQ(scene.quads[1].bounds, rect(20, 20, 10, 10));
  EXPECT_EQ(scene.animated_sprites[0].sprite_index, 0u);
  EXPECT_FALSE(scene.rounded_clip_scene_built);
}

TEST(RoundedClipSceneTest, ClippedContentMovesIntoASubScene) {
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 200, 200)));
  RoundedClip shape = clip(rect(10, 10, 100, 100), 8);
  shape.corner_radii[1] = 3;  // top-left vertical radius
  scene.push_rounded_clip({RoundedClipAction::Open, shape});
  scene.insert_primitive(quad(rect(20, 20, 10, 10)));
  // Has the same bounds as the quad before it, so inside the sub-scene it takes order 2 above the
  // quad's 1.
  scene.insert_primitive(shadow(rect(20, 20, 10, 10)));
  scene.push_rounded_clip(close_clip());
  scene.insert_primitive(underline(rect(0, 150, 50, 2)));
  size_t painted_ops = scene.ops.size();
  RoundedClipScene::build(scene);

  EXPECT_TRUE(scene.rounded_clip_scene_built);
  EXPECT_EQ(scene.ops.size(), painted_ops);  // the operations as painted stay
  // Only the 200 by 200 background stays at the root.
  EXPECT_EQ(scene.quads.size(), 1u);
  EXPECT_TRUE(scene.shadows.empty());
  ASSERT_EQ(scene.polychrome_sprites.size(), 1u);
  const PolychromeSprite& sprite = scene.polychrome_sprites[0];
  EXPECT_EQ(sprite.tile.texture_id, (AtlasTextureId{0xF1000000, 1}));
  EXPECT_EQ(sprite.bounds, shape.bounds);
  EXPECT_EQ(sprite.content_mask.bounds, shape.bounds);
  // The sprite carries the horizontal radius, 8. The vertical one, 3, travels in the clear colour
  // of the geometry record checked below.
  EXPECT_EQ(sprite.corner_radii.top_left, 8);
  EXPECT_EQ(sprite.opacity, 1);
  // The clip overlaps the background, which has order 1, so its sprite lands on 2.
  EXPECT_EQ(sprite.order, 2u);

  ASSERT_EQ(scene.layer_tiles.size(), 1u);
  EXPECT_EQ(scene.layer_tiles[0].id, 0x01000000u);
  EXPECT_EQ(scene.layer_tiles[0].tile_size, 0u);
  const Scene& content = content_of(scene.layer_tiles[0]);
  EXPECT_EQ(content.quads.size(), 1u);
  EXPECT_EQ(content.shadows.size(), 1u);
  EXPECT_EQ(content.quads[0].order, 1u);  // ordered within its own sub-scene
  EXPECT_EQ(content.shadows[0].order, 2u);
  ASSERT_EQ(content.layer_tiles.size(), 1u);
  EXPECT_EQ(content.layer_tiles[0].id, kClipGeometryRecord);
  EXPECT_EQ(content.layer_tiles[0].clear_color[0], 3);
  EXPECT_EQ(content.layer_tiles[0].clear_color[1], 8);

  // A second build only finishes.
  RoundedClipScene::build(scene);
  // A second split would have added another record for the same clip.
  EXPECT_EQ(scene.layer_tiles.size(), 1u);
}

TEST(RoundedClipSceneTest, NestedAndRepeatedClips) {
  Scene scene;
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));  // the same shape: no sub-scene of its own
  // This shape differs from the one around it, so it gets its own record, placed in the outer
  // sub-scene and not at the root.
  scene.push_rounded_clip(open_clip(rect(5, 5, 50, 50)));
  scene.insert_primitive(quad(rect(5, 5, 10, 10)));
  scene.push_rounded_clip(close_clip());
  scene.push_rounded_clip(close_clip());
  scene.push_rounded_clip(close_clip());
  scene.push_rounded_clip(open_clip(rect(0, 0, 5, 5)));  // empty: no record, no sprite
  scene.push_rounded_clip(close_clip());
  RoundedClipScene::build(scene);

  ASSERT_EQ(scene.polychrome_sprites.size(), 1u);
  ASSERT_EQ(scene.layer_tiles.size(), 1u);
  const Scene& outer = content_of(scene.layer_tiles[0]);
  EXPECT_EQ(outer.quads.size(), 1u);
  ASSERT_EQ(outer.polychrome_sprites.size(), 1u);
  // The outer sub-scene holds its geometry record first, then the inner clip's content.
  ASSERT_EQ(outer.layer_tiles.size(), 2u);
  // Index 0 is the inner clip's content. Ids are numbered within each scene, so the inner record
  // has the same id as the outer clip's record at the root.
  EXPECT_EQ(outer.layer_tiles[0].id, 0x01000000u);
  EXPECT_EQ(outer.polychrome_sprites[0].tile.texture_id.index, 0xF1000000u);
  EXPECT_EQ(content_of(outer.layer_tiles[0]).quads.size(), 1u);
  // Every owning clip left its tree in the pool, the empty one too.
  EXPECT_EQ(scene.clip_tree_pool.size(), 3u);
}

TEST(RoundedClipSceneTest, ASubSceneHandsItsTreeToThePoolAndKeepsAnEmptyOne) {
  // Enough stacked content that the clip's tree leaves replay mode for its grid.
  Scene scene;
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));
  // All 300 quads share the same bounds, so each goes above the one before and the orders climb
  // from 1 to 300.
  for (int i = 0; i < 300; ++i) scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.push_rounded_clip(close_clip());
  RoundedClipScene::build(scene);
  ASSERT_EQ(scene.clip_tree_pool.size(), 1u);
  EXPECT_FALSE(scene.clip_tree_pool[0].replaying());
  // The pool's tree ordered the clip's content: bounds over all of it come out on top.
  EXPECT_EQ(scene.clip_tree_pool[0].insert(rect(0, 0, 100, 100)), 301u);
  Scene& content = *scene.layer_tiles[0].paint_states->at(0).state->scene;
  EXPECT_EQ(content.quads.back().order, 300u);
  // The first insert into an empty tree gives 1. Had the content kept the tree that ordered it,
  // this would be 301.
  EXPECT_EQ(content.bounds_tree.insert(rect(0, 0, 100, 100)), 1u);
}

TEST(RoundedClipSceneTest, LayersAtTheRootAreFiledAgainBesideTheClips) {
  Scene scene;
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.push_rounded_clip(close_clip());
  scene.insert_primitive(quad(rect(200, 0, 10, 10)));
  scene.push_layer(rect(0, 0, 300, 300));
  scene.insert_primitive(shadow(rect(50, 50, 10, 10)));   // over the clip's sprite
  // Touches nothing painted before it, yet shares its layer's order.
  scene.insert_primitive(shadow(rect(250, 250, 10, 10)));
  scene.pop_layer();
  size_t painted = scene.ops.size();
  RoundedClipScene::build(scene);
  EXPECT_EQ(scene.ops.size(), painted);
  EXPECT_EQ(orders(scene.quads), (std::vector<uint32_t>{1}));
  EXPECT_EQ(orders(scene.polychrome_sprites), (std::vector<uint32_t>{1}));
  // The layer's visible bounds are the union of both shadows, from (50, 50) to (260, 260). They
  // overlap the clip's sprite at order 1, so the whole layer gets 2.
  EXPECT_EQ(orders(scene.shadows), (std::vector<uint32_t>{2, 2}));
}

TEST(RoundedClipSceneTest, RetainedLayerTilesAreInheritedBySubScenes) {
  Scene scene;
  LayerTileRecord layer;
  layer.id = 42;
  // A tile size other than zero keeps this record from being taken for clip content when the scene
  // is cleared.
  layer.tile_size = 256;
  scene.layer_tiles.push_back(layer);
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.push_rounded_clip(close_clip());
  RoundedClipScene::build(scene);
  ASSERT_EQ(scene.layer_tiles.size(), 2u);
  // One record is already in the list, so the clip's id and its texture index both end in 1 where
  // they would otherwise end in 0.
  EXPECT_EQ(scene.layer_tiles[1].id, 0x01000001u);
  EXPECT_EQ(scene.polychrome_sprites[0].tile.texture_id.index, 0xF1000001u);
  const Scene& content = content_of(scene.layer_tiles[1]);
  ASSERT_EQ(content.layer_tiles.size(), 2u);
  // The inherited record comes first, so content inside the clip can still refer to the retained
  // layer.
  EXPECT_EQ(content.layer_tiles[0].id, 42u);
}

TEST(RoundedClipSceneTest, NativeViewsDrawnByTheRootGetPlacements) {
  Scene scene;
  scene.insert_primitive(native_view(rect(0, 0, 10, 10), 1));
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));
  scene.insert_primitive(native_view(rect(0, 0, 10, 10), 2));
  scene.push_rounded_clip(close_clip());
  // Lies inside the clip's bounds but is painted after the close, so the root draws it.
  scene.insert_primitive(native_view(rect(50, 50, 10, 10), 3));
  RoundedClipScene::build(scene);
  // Native views are filed while painting even when a split is pending, so the view inside the
  // clip stays in the full list too.
  ASSERT_EQ(scene.native_views.size(), 3u);
  ASSERT_TRUE(scene.native_view_placements);
  EXPECT_EQ(scene.native_view_placements->views.size(), 2u);
  // The full list is sorted by order: views 1 and 3 (order 1) before view 2 (order 2).
  EXPECT_EQ(scene.native_views[1].view, 3u);
  // Placements index the sorted list: after sorting, views 1 and 3 stand at 0 and 1, and view 2 at
  // index 2 belongs to the clip.
  EXPECT_EQ(scene.native_view_placements->placements, (std::vector<size_t>{0, 1}));
}

TEST(RoundedClipSceneTest, SubScenesNothingElseHoldsAreReusedNextFrame) {
  // One call is one frame: two separate outer clips, each around an inner clip with a single quad.
  auto paint = [](Scene& scene) {
    scene.clear();
    for (float x : {0.0f, 200.0f}) {
      scene.push_rounded_clip(open_clip(rect(x, 0, 100, 100)));
      scene.push_rounded_clip(open_clip(rect(x + 10, 10, 50, 50)));
      scene.insert_primitive(quad(rect(x + 10, 10, 10, 10)));
      scene.push_rounded_clip(close_clip());
      scene.push_rounded_clip(close_clip());
    }
    RoundedClipScene::build(scene);
  };
  Scene scene;
  paint(scene);
  // Raw pointers are kept here because a shared handle would raise the use count and stop the
  // content from being recycled.
  const Scene* first = &content_of(scene.layer_tiles[0]);
  const void* first_list = scene.layer_tiles[0].paint_states.get();
  // This copy makes the list's use count 2, so clear() leaves the second clip and the clip nested
  // in it alone.
  PaintStateList held = scene.layer_tiles[1].paint_states;  // something still draws the second clip
  scene.clear();
  EXPECT_EQ(scene.recycled_sub_scenes.size(), 2u);  // the first clip and the clip inside it
  paint(scene);
  // The frame needs four sub-scenes: the two recycled ones are used up and the other two are new.
  EXPECT_TRUE(scene.recycled_sub_scenes.empty());
  // The whole content comes back: its paint-state list with the sub-scene in it.
  for (size_t i : {0, 1}) {
    if (&content_of(scene.layer_tiles[i]) == first) {
      EXPECT_EQ(scene.layer_tiles[i].paint_states.get(), first_list);
    }
  }
  // Either clip may receive the recycled content, so both positions are accepted.
  EXPECT_TRUE(&content_of(scene.layer_tiles[0]) == first || &content_of(scene.layer_tiles[1]) == first);
  EXPECT_EQ(content_of(scene.layer_tiles[0]).polychrome_sprites.size(), 1u);
  // The held content is untouched.
  EXPECT_EQ(held->at(0).state->scene->polychrome_sprites.size(), 1u);
}

// The clip is never closed, so build must stop the process instead of splitting a scene whose clip
// has no end. EXPECT_DEATH runs the statement in a child process and matches the message on its
// error output.
TEST(RoundedClipSceneDeathTest, UnbalancedClipsStop) {
  Scene scene;
  scene.push_rounded_clip(open_clip(rect(0, 0, 10, 10)));
  EXPECT_DEATH(RoundedClipScene::build(scene), "balanced rounded clips");
}

}  // namespace
}  // namespace brix

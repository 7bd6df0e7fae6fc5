#include "framework/scene/scene.h"

#include <gtest/gtest.h>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

TEST(SceneInsertTest, PrimitivesShowingNothingAreDropped) {
  Scene scene;
  // A mask beside the bounds, zero width, a negative-zero height.
  EXPECT_FALSE(scene.insert_primitive(quad(rect(0, 0, 10, 10), rect(20, 0, 10, 10))));
  EXPECT_FALSE(scene.insert_primitive(quad(rect(0, 0, 0, 10))));
  EXPECT_FALSE(scene.insert_primitive(quad(rect(0, 0, 10, -0.0f))));
  // Touching the mask's edge is not overlapping it.
  EXPECT_FALSE(scene.insert_primitive(quad(rect(0, 0, 10, 10), rect(10, 0, 10, 10))));
  EXPECT_TRUE(scene.ops.empty());
  EXPECT_TRUE(scene.quads.empty());
  // Nothing reached the tree: the next primitive still gets the first order.
  EXPECT_TRUE(scene.insert_primitive(quad(rect(0, 0, 10, 10))));
  EXPECT_EQ(scene.quads.at(0).order, 1u);
}

TEST(SceneInsertTest, OrdersComeFromVisibleBoundsAndAreRecordedTwice) {
  Scene scene;
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 100, 100))));
  // Masked to x < 100, this shadow overlaps the quad.
  Shadow masked = shadow(rect(50, 0, 100, 10));
  masked.content_mask.bounds = rect(0, 0, 100, 100);
  ASSERT_TRUE(scene.insert_primitive(masked));
  // Its own bounds overlap both, but its mask keeps it to x >= 100, where nothing is yet.
  ASSERT_TRUE(scene.insert_primitive(quad(rect(60, 0, 100, 10), rect(100, 0, 100, 10))));
  EXPECT_EQ(orders(scene.quads), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(orders(scene.shadows), (std::vector<uint32_t>{2}));
  EXPECT_EQ(op_orders(scene), (std::vector<uint32_t>{1, 2, 1}));
  // Stored records keep their own bounds and masks.
  EXPECT_EQ(scene.quads[1].bounds, rect(60, 0, 100, 10));
}

TEST(SceneInsertTest, RotatedSpritesAreOrderedByTheirTransformedBox) {
  Scene scene;
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 15, 10, 10))));
  MonochromeSprite sprite = glyph(rect(0, 0, 20, 5));
  // A quarter turn about the origin: (x, y) -> (-y, x), so the sprite covers x -5..0, y 0..20.
  sprite.transformation.rotation_scale[0][0] = 0;
  sprite.transformation.rotation_scale[0][1] = -1;
  sprite.transformation.rotation_scale[1][0] = 1;
  sprite.transformation.rotation_scale[1][1] = 0;
  sprite.transformation.translation[0] = 5;
  ASSERT_TRUE(scene.insert_primitive(sprite));
  EXPECT_EQ(scene.monochrome_sprites[0].order, 2u);
  EXPECT_EQ(sprite.transformation.apply_to_bounds(rect(0, 0, 20, 5)), rect(0, 0, 5, 20));
  // A matrix whose zero is negative still counts as the identity.
  MonochromeSprite plain = glyph(rect(0, 0, 20, 5));
  plain.transformation.rotation_scale[0][1] = -0.0f;
  EXPECT_TRUE(plain.transformation.is_identity());
}

TEST(SceneInsertTest, PathsShareTheirGeometryAndReleaseItWhenDropped) {
  Rc<PreparedPath> geometry = make_rc<PreparedPath>();
  Scene scene;
  EXPECT_FALSE(scene.insert_primitive(path(rect(0, 0, 0, 10), geometry)));
  EXPECT_EQ(geometry.use_count(), 1u);
  EXPECT_TRUE(scene.insert_primitive(path(rect(0, 0, 10, 10), geometry)));
  EXPECT_EQ(geometry.use_count(), 3u);  // the operation list and the kind vector
  scene.clear();
  EXPECT_EQ(geometry.use_count(), 1u);
}

TEST(SceneInsertTest, TheOperationListGivesBackEveryPathShareOnceWhateverItsStorageWentThrough) {
  Rc<PreparedPath> geometry = make_rc<PreparedPath>();
  Scene scene;
  // Enough paths for the list to move its entries into larger storage twice, and one
  // without geometry.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(scene.insert_primitive(path(rect(static_cast<float>(i), 0, 10, 10), geometry)));
  ASSERT_TRUE(scene.insert_primitive(path(rect(0, 20, 10, 10), Rc<PreparedPath>())));
  EXPECT_EQ(geometry.use_count(), 401u);
  scene.clear();
  EXPECT_EQ(geometry.use_count(), 1u);
  // New entries over the old ones' storage, then a list moved away and ended with its scene.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(scene.insert_primitive(path(rect(static_cast<float>(i), 0, 10, 10), geometry)));
  EXPECT_EQ(geometry.use_count(), 7u);
  {
    Scene moved(std::move(scene));
    EXPECT_EQ(geometry.use_count(), 7u);
    moved.paths.clear();
    EXPECT_EQ(geometry.use_count(), 4u);
  }
  EXPECT_EQ(geometry.use_count(), 1u);
}

TEST(SceneCaptureTest, CollectsQuadsAndHandsBackOthers) {
  Scene scene;
  scene.start_capture();
  EXPECT_FALSE(scene.offer(quad(rect(0, 0, 10, 10))).has_value());
  std::optional<Primitive> back = scene.offer(shadow(rect(0, 0, 10, 10)));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(kind_of(*back), PrimitiveKind::Shadow);
  EXPECT_EQ(scene.capture->size(), 1u);
  EXPECT_TRUE(scene.ops.empty());
}

TEST(SceneCaptureTest, FinishInsertsARunUnderOneOrder) {
  Scene scene;
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 10, 10))));
  scene.start_capture();
  scene.offer_and_insert(quad(rect(0, 0, 40, 40), rect(0, 0, 40, 5)));
  scene.offer_and_insert(quad(rect(0, 0, 40, 40), rect(0, 35, 40, 5)));
  scene.offer_and_insert(quad(rect(0, 0, 40, 40), rect(50, 50, 5, 5)));  // shows nothing: dropped
  scene.finish_capture();
  EXPECT_FALSE(scene.capture.has_value());
  EXPECT_EQ(orders(scene.quads), (std::vector<uint32_t>{1, 2, 2}));
  EXPECT_EQ(scene.ops.size(), 3u);

  // A single captured quad, or an open layer, inserts each on its own.
  Scene single;
  single.start_capture();
  single.offer_and_insert(quad(rect(0, 0, 10, 10)));
  single.finish_capture();
  EXPECT_EQ(orders(single.quads), (std::vector<uint32_t>{1}));
}

TEST(SceneAnimatedSpriteTest, DroppedSpritesLeaveNoRecord) {
  Scene scene;
  AnimatedSprite record;
  MonochromeSprite hidden = glyph(rect(0, 0, 0, 4));
  MonochromeSprite shown = glyph(rect(0, 0, 4, 4));
  shown.color = {0.5f, 1, 0.5f, 1};
  EXPECT_FALSE(scene.insert_animated_sprite(hidden, record));
  EXPECT_TRUE(scene.insert_animated_sprite(shown, record));
  ASSERT_EQ(scene.animated_sprites.size(), 1u);
  EXPECT_EQ(scene.monochrome_sprites[0].pad, 0u);
  EXPECT_EQ(scene.animated_sprites[0].color, shown.color);
}

TEST(SceneLayerTest, PrimitivesOfAnOpenLayerShareOneRangeAndOneOrder) {
  Scene scene;
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 50, 50))));
  scene.push_layer(rect(0, 0, 500, 500));
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 10, 10))));
  ASSERT_TRUE(scene.insert_primitive(shadow(rect(100, 100, 10, 10))));
  ASSERT_TRUE(scene.insert_primitive(underline(rect(200, 0, 10, 2))));
  ASSERT_EQ(scene.pending_layers.size(), 1u);
  ASSERT_EQ(scene.pending_layers[0].op_ranges.size(), 1u);
  EXPECT_EQ(scene.pending_layers[0].op_ranges[0].start, 2u);
  EXPECT_EQ(scene.pending_layers[0].op_ranges[0].end, 5u);
  EXPECT_EQ(scene.quads.size(), 1u);  // nothing filed yet
  scene.pop_layer();
  EXPECT_TRUE(scene.pending_layers.empty());
  // One order for the layer's union, which overlaps the first quad.
  EXPECT_EQ(op_orders(scene), (std::vector<uint32_t>{1, 2, 2, 2}));
  EXPECT_EQ(orders(scene.shadows), (std::vector<uint32_t>{2}));
  EXPECT_EQ(orders(scene.underlines), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(std::holds_alternative<PushLayer>(scene.ops[1]));
  EXPECT_TRUE(std::holds_alternative<PopLayer>(scene.ops.back()));
}

TEST(SceneLayerTest, NestedLayersAreFiledOutermostFirst) {
  Scene scene;
  scene.push_layer(rect(0, 0, 100, 100));
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 50, 50))));   // a1
  scene.push_layer(rect(0, 0, 100, 100));
  ASSERT_TRUE(scene.insert_primitive(quad(rect(10, 10, 50, 50))));  // b1
  scene.pop_layer();
  ASSERT_TRUE(scene.insert_primitive(quad(rect(20, 20, 50, 50))));  // a2
  scene.pop_layer();
  // a1 and a2 share order 1; b1, filed after A, lies over a2 although painted before it.
  EXPECT_EQ(op_orders(scene), (std::vector<uint32_t>{1, 2, 1}));
}

TEST(SceneLayerTest, NativeViewsSplitALayerIntoGroups) {
  Scene scene;
  scene.push_layer(rect(0, 0, 100, 100));
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 50, 50))));
  ASSERT_TRUE(scene.insert_primitive(native_view(rect(0, 0, 50, 50), 7)));
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 50, 50))));
  scene.pop_layer();
  EXPECT_EQ(op_orders(scene), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(orders(scene.native_views), (std::vector<uint32_t>{2}));
}

TEST(SceneLayerTest, InvisibleLayersTakeNoOrderAndPoppingNothingStillRecords) {
  Scene scene;
  scene.push_layer(rect(0, 0, 100, 100));
  EXPECT_FALSE(scene.insert_primitive(quad(rect(0, 0, 0, 50))));
  scene.pop_layer();
  scene.pop_layer();
  ASSERT_EQ(scene.ops.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<PopLayer>(scene.ops[2]));
  ASSERT_TRUE(scene.insert_primitive(quad(rect(0, 0, 50, 50))));
  EXPECT_EQ(scene.quads[0].order, 1u);
}

TEST(SceneRoundedClipTest, RecordsNestedRanges) {
  Scene scene;
  scene.push_rounded_clip(open_clip(rect(0, 0, 100, 100)));
  scene.push_rounded_clip(open_clip(rect(10, 10, 50, 50)));
  ASSERT_TRUE(scene.insert_primitive(quad(rect(10, 10, 5, 5))));
  scene.push_rounded_clip(close_clip());
  scene.push_rounded_clip(close_clip());
  scene.push_rounded_clip(open_clip(rect(0, 0, 1, 1)));
  scene.push_rounded_clip(close_clip());
  ASSERT_EQ(scene.rounded_clips.size(), 3u);
  const RoundedClipEntry& outer = scene.rounded_clips[0];
  const RoundedClipEntry& inner = scene.rounded_clips[1];
  EXPECT_FALSE(outer.parent.has_value());
  EXPECT_EQ(inner.parent, 0u);
  EXPECT_EQ(outer.start, 0u);
  EXPECT_EQ(outer.end, 5u);
  EXPECT_EQ(inner.start, 1u);
  EXPECT_EQ(inner.end, 4u);
  EXPECT_EQ(scene.rounded_clips[2].end, scene.rounded_clips[2].start + 2);
  EXPECT_TRUE(scene.open_rounded_clips.empty());
}

TEST(SceneRoundedClipDeathTest, CloseWithoutOpenStops) {
  Scene scene;
  EXPECT_DEATH(scene.push_rounded_clip(close_clip()), "balanced rounded clips");
}

TEST(PathFingerprintTest, FollowsTheGeometryContentNotItsAddress) {
  auto make_geometry = [](float x) {
    PreparedPath prepared;
    prepared.curves.push_back({{x, 0}, {x, 10}, {}, {0, 10}, 1, 0});
    prepared.bounds = rect(x, 0, 0, 10);
    return make_rc<PreparedPath>(std::move(prepared));
  };
  Path a = path(rect(0, 0, 10, 10), make_geometry(1));
  Path same = path(rect(0, 0, 10, 10), make_geometry(1));
  Path moved = path(rect(0, 0, 10, 10), make_geometry(2));
  EXPECT_EQ(a.fingerprint().hash, same.fingerprint().hash);
  EXPECT_NE(a.fingerprint().hash, moved.fingerprint().hash);
  Path red = a;
  red.paint.color.solid = {0, 1, 0.5f, 1};
  EXPECT_NE(a.fingerprint().hash, red.fingerprint().hash);
  // The mask and paint bounds play no part.
  Path masked = a;
  masked.paint.content_mask.bounds = rect(0, 0, 1, 1);
  EXPECT_EQ(a.fingerprint().hash, masked.fingerprint().hash);
}

}  // namespace
}  // namespace brix

/*
 * Checks how scene records become batches, how batches describe themselves, how paths are joined
 * and how the depth step is derived. The iterator tests fill the scene's vectors by hand, already
 * in draw order, then drain them through all_batches and compare the whole sequence, so a missing,
 * extra or misplaced batch fails.
 */
#include "framework/scene/batches.h"

#include <gtest/gtest.h>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

// The iterator only refers to the scene, so a temporary argument works here because it lives until
// the call's full expression ends.
std::vector<PrimitiveBatch> all_batches(const Scene& scene) {
  std::vector<PrimitiveBatch> out;
  BatchIterator batches(scene);
  while (auto batch = batches.next()) out.push_back(*batch);
  return out;
}

PrimitiveBatch batch(BatchKind kind, size_t start, size_t end, AtlasTextureId texture = {}) {
  return {kind, start, end, texture};
}

// The shadow and the last quad share order 2. The shadow goes first because its kind is lower,
// which cuts the quads into 0..2 and 2..3.
TEST(BatchIteratorTest, MergesKindsInDrawOrder) {
  EXPECT_TRUE(all_batches(Scene()).empty());

  Scene scene;
  scene.quads = {quad(rect(0, 0, 1, 1)), quad(rect(0, 0, 1, 1)), quad(rect(0, 0, 1, 1))};
  scene.quads[0].order = 1;
  scene.quads[1].order = 1;
  scene.quads[2].order = 2;
  scene.shadows = {shadow(rect(0, 0, 1, 1))};
  scene.shadows[0].order = 2;
  EXPECT_EQ(all_batches(scene), (std::vector<PrimitiveBatch>{batch(BatchKind::Quads, 0, 2),
                                                             batch(BatchKind::Shadows, 0, 1),
                                                             batch(BatchKind::Quads, 2, 3)}));
}

// All three sprites have the same order, so only the change from texture 3 to texture 4 can cause
// the split.
TEST(BatchIteratorTest, SpriteBatchesSplitWhereTheTextureChanges) {
  Scene scene;
  scene.monochrome_sprites = {glyph(rect(0, 0, 1, 1), 3), glyph(rect(0, 0, 1, 1), 3), glyph(rect(0, 0, 1, 1), 4)};
  for (auto& s : scene.monochrome_sprites) s.order = 1;
  EXPECT_EQ(all_batches(scene),
            (std::vector<PrimitiveBatch>{batch(BatchKind::MonochromeSprites, 0, 2, {3, 0}),
                                         batch(BatchKind::MonochromeSprites, 2, 3, {4, 0})}));
}

// View 1 of the full list is not placed and gets no batch. The others come out in the order of the
// placements, with indices into native_views.
TEST(BatchIteratorTest, PlacedNativeViewsAreOneBatchEachIntoTheFullList) {
  Scene scene;
  scene.native_views = {native_view(rect(0, 0, 1, 1), 1), native_view(rect(0, 0, 1, 1), 2),
                        native_view(rect(0, 0, 1, 1), 3), native_view(rect(0, 0, 1, 1), 4)};
  auto placements = std::make_unique<NativeViewPlacements>();
  placements->views = {scene.native_views[3], scene.native_views[0], scene.native_views[2]};
  // Entry i is the index in native_views of the view at position i of placements->views.
  placements->placements = {3, 0, 2};
  scene.native_view_placements = std::move(placements);
  EXPECT_EQ(all_batches(scene), (std::vector<PrimitiveBatch>{batch(BatchKind::NativeViews, 3, 4),
                                                             batch(BatchKind::NativeViews, 0, 1),
                                                             batch(BatchKind::NativeViews, 2, 3)}));
}

TEST(PrimitiveBatchTest, DescribesItself) {
  EXPECT_EQ(batch(BatchKind::MonochromeSprites, 0, 12, {3, 0}).describe(), "monochrome sprites (12) on atlas 3");
  EXPECT_EQ(batch(BatchKind::SubpixelSprites, 2, 3, {7, 1}).describe(), "subpixel sprites (1) on atlas 7");
  EXPECT_EQ(batch(BatchKind::PolychromeSprites, 0, 2, {0, 1}).describe(), "polychrome sprites (2) on atlas 0");
  // A range that ends before it starts counts as empty.
  EXPECT_EQ(batch(BatchKind::Quads, 5, 3).describe(), "quads (0)");
  EXPECT_EQ(batch(BatchKind::Shadows, 0, 1).describe(), "shadows (1)");
  EXPECT_EQ(batch(BatchKind::Paths, 0, 1).describe(), "paths (1)");
  EXPECT_EQ(batch(BatchKind::Underlines, 0, 1).describe(), "underlines (1)");
  EXPECT_EQ(batch(BatchKind::Surfaces, 0, 1).describe(), "surfaces (1)");
  EXPECT_EQ(batch(BatchKind::NativeViews, 0, 1).describe(), "native views (1)");
}

// Pushing the same path twice shows the rebasing: the second copy's curves begin at 3, so its tile
// with curve_start 2 ends up at 5 and uses paint 1, while the backdrop stays as it was.
TEST(PathBatchTest, RebasesTilesOntoTheBatchLists) {
  PreparedPath prepared;
  prepared.curves.resize(3);
  prepared.tiles.resize(2);
  prepared.tiles[1].curve_start = 2;
  prepared.tiles[1].backdrop = -1;
  Path first = path(rect(0, 0, 5, 5), make_rc<PreparedPath>(prepared));
  PathBatch batch;
  batch.push(first);
  batch.push(first);
  ASSERT_EQ(batch.paints.size(), 2u);
  ASSERT_EQ(batch.curves.size(), 6u);
  ASSERT_EQ(batch.tiles.size(), 4u);
  EXPECT_EQ(batch.tiles[3].paint, 1u);
  EXPECT_EQ(batch.tiles[3].curve_start, 5u);
  EXPECT_EQ(batch.tiles[3].backdrop, -1);
  EXPECT_EQ(batch.tiles[2].curve_start, 3u);
}

// The step changes when the count itself reaches a power of two, as from 3 to 4, and stays at
// 2^-24 from 16'777'215 upwards.
TEST(DepthStepTest, IsOneOverThePowerOfTwoAboveTheCount) {
  EXPECT_EQ(depth_step_for_count(0), 1.0f);
  EXPECT_EQ(depth_step_for_count(1), 0.5f);
  EXPECT_EQ(depth_step_for_count(3), 0.25f);
  EXPECT_EQ(depth_step_for_count(4), 0.125f);
  EXPECT_EQ(depth_step_for_count(16'777'215), std::ldexp(1.0f, -24));
  EXPECT_EQ(depth_step_for_count(100'000'000), std::ldexp(1.0f, -24));
}

}  // namespace
}  // namespace brix

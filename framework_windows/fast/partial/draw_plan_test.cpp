/*
 * Checks the hash and the plan that partial presents compare. The hash is held against known
 * SipHash results, then small scenes with one or two primitives are planned and their single item
 * is examined. The cases show what the hash includes, how far an item reaches beyond its bounds,
 * which items count as changed regardless of their hash, and which scenes get no plan.
 */
#include "framework_windows/fast/partial/draw_plan.h"

#include <gtest/gtest.h>

#include "framework/scene/layer_tiles.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene.h"
#include "framework/scene/scene_test_support.h"
#include "framework_windows/fast/partial/content_hash.h"

namespace brix_windows {
namespace {

using brix::testing::rect;

// The published SipHash-2-4 vectors (key 00..0f) check the rounds the content hash runs.
TEST(ContentHash, SipHashGivesThePublishedVectors) {
  // The sixteen key bytes 00 to 0f, read as two little-endian words.
  const uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  SipHasher<2, 4> empty(k0, k1);
  EXPECT_EQ(empty.finish(), 0x726fdb47dd0e0e31ull);
  SipHasher<2, 4> fifteen(k0, k1);
  // Fifteen bytes make one full 8-byte word and a tail of seven, so finish has to handle a partial
  // word.
  for (uint8_t b = 0; b < 15; ++b) fifteen.write_u8(b);
  EXPECT_EQ(fifteen.finish(), 0xa129ca6149be45e5ull);
  // Words and runs of bytes feed the same stream as single bytes.
  const uint8_t bytes[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  SipHasher<2, 4> run(k0, k1);
  run.write(bytes, sizeof bytes);
  EXPECT_EQ(run.finish(), 0xa129ca6149be45e5ull);
  SipHasher<2, 4> words(k0, k1);
  // The pieces are 1 + 4 + 8 + 2 = 15 bytes, and the 8-byte word starts at offset 5, so it crosses
  // a word boundary in the hash. Integers go in with their low byte first.
  words.write_u8(0);
  words.write_u32(0x04030201);
  words.write_u64(0x0c0b0a0908070605ull);
  words.write(bytes + 13, 2);
  EXPECT_EQ(words.finish(), 0xa129ca6149be45e5ull);
}

brix::Scene finished_scene(brix::Scene scene) {
  brix::RoundedClipScene::build(scene);
  return scene;
}

// The reference points into the plan, so a caller passing a temporary must copy the item or finish
// with it in the same expression.
const PlanItem& only_item(const std::optional<DrawPlan>& plan) {
  EXPECT_TRUE(plan && plan->items.size() == 1);
  return plan->items.at(0);
}

TEST(DrawPlan, AQuadsHashIsItsLookNotItsPlace) {
  const auto plan_of = [](const brix::Quad& q) {
    brix::Scene scene;
    scene.insert_primitive(q);
    return DrawPlan::build(finished_scene(std::move(scene)), {});
  };
  // The quad spans x from 10 to 40 and its clip ends at 35, so the visible area loses five pixels
  // on the right.
  brix::Quad q = brix::testing::quad(rect(10, 20, 30, 40), rect(0, 0, 35, 100));
  const PlanItem base = only_item(plan_of(q));
  EXPECT_EQ(base.bounds, (PlanRect{10, 20, 40, 60}));
  EXPECT_EQ(base.visible, (PlanRect{10, 20, 35, 60}));
  EXPECT_TRUE(base.plain_rect);

  brix::Quad moved = q;
  // The content mask stays where it was, so the quad's position within its clip does not enter the
  // hash either.
  moved.bounds.origin.x += 10;
  EXPECT_EQ(only_item(plan_of(moved)).hash, base.hash);
  brix::Quad bordered = q;
  // The border has no width here, yet its color still changes the hash: fields are hashed whether
  // or not they show.
  bordered.border_color.a = 0.5f;
  EXPECT_NE(only_item(plan_of(bordered)).hash, base.hash);
  brix::Quad rounded = q;
  rounded.corner_radii.top_left = 2;
  EXPECT_FALSE(only_item(plan_of(rounded)).plain_rect);
}

TEST(DrawPlan, ShadowsReachThreeBlursAndAPixelBeyondTheirBounds) {
  brix::Scene scene;
  brix::Shadow s = brix::testing::shadow(rect(50, 50, 20, 20));
  // The margin is 2 * 3 + 1 = 7, which takes 50 down to 43 and 70 up to 77.
  s.blur_radius = 2;
  scene.insert_primitive(s);
  EXPECT_EQ(only_item(DrawPlan::build(finished_scene(std::move(scene)), {})).visible, (PlanRect{43, 43, 77, 77}));
}

TEST(DrawPlan, ANewAtlasTileMakesItsSpritesChangedWhateverTheirHash) {
  brix::Scene scene;
  brix::MonochromeSprite glyph = brix::testing::glyph(rect(0, 0, 8, 8), 3, 9);
  scene.insert_primitive(glyph);
  const brix::Scene built = finished_scene(std::move(scene));
  EXPECT_FALSE(only_item(DrawPlan::build(built, {})).forced_dirty);
  // The entry names the glyph's texture index 3, its texture kind and its tile id 9; all three
  // have to match.
  const AtlasTileSet changed{{3, glyph.tile.texture_id.kind, 9}};
  EXPECT_TRUE(only_item(DrawPlan::build(built, changed)).forced_dirty);
}

TEST(DrawPlan, ARotatedSpriteReachesItsCornersTurnedBothWays) {
  brix::TransformationMatrix turn;
  turn.rotation_scale[0][0] = 0;
  turn.rotation_scale[0][1] = -1;
  turn.rotation_scale[1][0] = 1;
  turn.rotation_scale[1][1] = 0;
  // (10, 0)-(20, 4) turned by the matrix lands at (-4, 10)-(0, 20), by its transpose at
  // (0, -20)-(4, -10).
  const brix::SceneBounds both = sprite_transformed_bounds(rect(10, 0, 10, 4), turn);
  EXPECT_EQ(both, rect(-4, -20, 8, 40));
  brix::TransformationMatrix scale;
  scale.rotation_scale[0][0] = 2;
  // A diagonal matrix equals its transpose, so both mappings agree: x from 10 to 20 becomes 20 to
  // 40, with y unchanged.
  EXPECT_EQ(sprite_transformed_bounds(rect(10, 0, 10, 4), scale), rect(20, 0, 20, 4));
}

TEST(DrawPlan, SurfacesAndRetainedLayerTilesRefuseAPlan) {
  brix::Scene with_surface;
  with_surface.insert_primitive(brix::testing::surface(rect(0, 0, 10, 10)));
  EXPECT_FALSE(DrawPlan::build(finished_scene(std::move(with_surface)), {}));

  brix::Scene with_layer;
  with_layer.insert_primitive(brix::testing::quad(rect(0, 0, 10, 10)));
  brix::LayerTileRecord record;
  record.id = 4;
  // The nonzero tile size is what refuses the plan; the quad beside it could be planned.
  record.tile_size = 256;
  with_layer.layer_tiles.push_back(record);
  EXPECT_FALSE(DrawPlan::build(with_layer, {}));
}

TEST(DrawPlan, ARoundedClipIsOneItemThatChangesWithItsContent) {
  const auto clipped = [](float inner_lightness) {
    brix::Scene scene;
    scene.push_rounded_clip(brix::testing::open_clip(rect(10, 10, 100, 60), 8));
    brix::Quad inner = brix::testing::quad(rect(20, 20, 40, 20));
    inner.background.solid.l = inner_lightness;
    scene.insert_primitive(inner);
    scene.push_rounded_clip(brix::testing::close_clip());
    return finished_scene(std::move(scene));
  };
  const brix::Scene dark = clipped(0.2f), light = clipped(0.8f);
  const PlanItem a = only_item(DrawPlan::build(dark, {}));
  // The second scene is built afresh, so equal hashes also show that no address leaks into them.
  EXPECT_EQ(a.hash, only_item(DrawPlan::build(clipped(0.2f), {})).hash);
  EXPECT_NE(a.hash, only_item(DrawPlan::build(light, {})).hash);
}

}  // namespace
}  // namespace brix_windows

#include "framework_windows/fast/occlusion_culling.h"

#include <gtest/gtest.h>

#include "framework/scene/scene.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/sample_scene.h"

namespace brix_windows {
namespace {

using testing::filled;
using testing::rect;

const brix::Hsla opaque{0.5f, 0.5f, 0.5f, 1};

brix::Quad ordered(brix::Quad q, uint32_t order) {
  q.order = order;
  return q;
}

struct Culling : ::testing::Test {
  testing::OffscreenRenderer r{8, 8};
  DirectXAtlas& atlas = *r.renderer->atlas();
};

TEST_F(Culling, OnlyLargeOpaqueSquareQuadsBecomeOccluders) {
  struct Case {
    const char* name;
    brix::Quad quad;
    bool occludes;
  };
  brix::Quad gradient = filled(rect(0, 0, 100, 100), opaque);
  gradient.background.tag = brix::BackgroundTag::LinearGradient;
  const Case cases[] = {
      {"63 x 64", filled(rect(0, 0, 63, 64), opaque), false},
      {"64 x 64", filled(rect(0, 0, 64, 64), opaque), true},
      {"rounded", filled(rect(0, 0, 100, 100), opaque, 2), false},
      {"translucent", filled(rect(0, 0, 100, 100), {0, 0, 0, 0.99f}), false},
      {"gradient", gradient, false},
      {"border of alpha 0.5", filled(rect(0, 0, 100, 100), opaque, 0, 1, {0, 0, 0, 0.5f}), false},
      {"opaque border", filled(rect(0, 0, 100, 100), opaque, 0, 1, {0, 0, 0, 1}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_occluders({c.quad}, {}, atlas).size(), c.occludes ? 1u : 0u) << c.name;
  }
  // A border takes one pixel off every side; the content mask cuts the rest.
  brix::Quad cut = filled(rect(10, 10, 100, 100), opaque, 0, 2, {0, 0, 0, 1});
  cut.content_mask.bounds = rect(0, 0, 90, 200);
  cut.order = 7;
  EXPECT_EQ(select_occluders({cut}, {}, atlas), (std::vector<Occluder>{{11, 11, 90, 109, 7}}));
}

TEST_F(Culling, SpritesOccludeOnlyWithOpaqueTilesAndFullOpacity) {
  const brix::AtlasTile solid =
      testing::atlas_tile(atlas, {brix::AtlasImageKey{1, 0}}, 16, 16, testing::checker(16, true));
  const brix::AtlasTile holed =
      testing::atlas_tile(atlas, {brix::AtlasImageKey{2, 0}}, 16, 16, testing::checker(16, false));
  brix::PolychromeSprite sprite = brix::testing::image(rect(0, 0, 160, 160));
  sprite.tile = solid;
  sprite.order = 3;
  // Scale 10 per axis: 10 * 0.5 + 1 pixels off every side.
  EXPECT_EQ(select_occluders({}, {sprite}, atlas), (std::vector<Occluder>{{6, 6, 154, 154, 3}}));
  brix::PolychromeSprite faded = sprite;
  faded.opacity = 0.5f;
  brix::PolychromeSprite not_opaque = sprite;
  not_opaque.tile = holed;
  brix::PolychromeSprite rounded = sprite;
  rounded.corner_radii.top_left = 1;
  EXPECT_TRUE(select_occluders({}, {faded, not_opaque, rounded}, atlas).empty());
}

TEST_F(Culling, TheSixteenLargestOccludersAreKeptInStableOrder) {
  std::vector<brix::Quad> quads;
  for (uint32_t i = 0; i < 17; ++i) quads.push_back(ordered(filled(rect(float(i) * 100, 0, 64, 64), opaque), i + 1));
  quads.push_back(ordered(filled(rect(0, 100, 200, 200), opaque), 40));
  const std::vector<Occluder> kept = select_occluders(quads, {}, atlas);
  ASSERT_EQ(kept.size(), 16u);
  EXPECT_EQ(kept[0].order, 40u);
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(kept[i].order, i);  // the last equal one is dropped
}

TEST_F(Culling, InstancesUnderALaterOccluderAreLeftOut) {
  brix::Scene scene;
  scene.quads = {ordered(filled(rect(10, 10, 20, 20), opaque), 1),   // under the occluder
                 ordered(filled(rect(90, 10, 20, 20), opaque), 1),   // beside it
                 ordered(filled(rect(10, 10, 20, 20), opaque), 5),   // above it
                 ordered(filled(rect(10, 10, 20, 20), opaque), 2)};  // under it again
  const std::vector<Occluder> occluders{{0, 0, 80, 80, 3}};
  EXPECT_EQ(cull_quads(0, 4, occluders, scene), (std::vector<InstanceRun>{{1, 3}}));
  EXPECT_EQ(cull_quads(1, 3, occluders, scene), (std::vector<InstanceRun>{{1, 3}}));
}

TEST_F(Culling, AnEdgeTheMaskCutsAtAHalfPixelMovesOut) {
  brix::Scene scene;
  brix::Quad q = ordered(filled(rect(0, 0, 20, 5), opaque), 1);
  q.content_mask.bounds = rect(0, 0, 10.5f, 100);
  scene.quads = {q};
  // right = 10.5 + 1/64 is not inside an occluder ending at 10.5.
  EXPECT_EQ(cull_quads(0, 1, {{0, 0, 10.5f, 10, 2}}, scene).size(), 1u);
  EXPECT_TRUE(cull_quads(0, 1, {{0, 0, 10.515625f, 10, 2}}, scene).empty());
}

TEST_F(Culling, EmptyInstancesAreLeftOutOnlyWhenThereAreOccluders) {
  brix::Scene scene;
  brix::Quad outside = ordered(filled(rect(0, 0, 10, 10), opaque), 1);
  outside.content_mask.bounds = rect(50, 50, 10, 10);
  scene.quads = {outside};
  EXPECT_TRUE(cull_quads(0, 1, {{500, 500, 600, 600, 9}}, scene).empty());
}

TEST_F(Culling, SpritesAndShadowsUseTheirOwnRectangles) {
  brix::Scene scene;
  brix::MonochromeSprite straight = brix::testing::glyph(rect(10, 10, 8, 8));
  straight.order = 1;
  brix::MonochromeSprite rotated = straight;
  rotated.transformation.rotation_scale[0][1] = 0.5f;
  scene.monochrome_sprites = {straight, rotated};
  const std::vector<Occluder> occluders{{0, 0, 100, 100, 2}};
  EXPECT_EQ(cull_monochrome_sprites(0, 2, occluders, scene), (std::vector<InstanceRun>{{1, 2}}));

  brix::Shadow blurred = brix::testing::shadow(rect(20, 20, 20, 20));
  blurred.blur_radius = 4;
  blurred.order = 1;
  brix::Shadow inset = blurred;
  inset.inset = 1;
  inset.bounds = rect(10, 10, 40, 40);
  inset.shape_bounds = rect(20, 20, 20, 20);
  scene.shadows = {blurred, inset};
  // Grown by 12 on every side: 8..52 fits 8..52, not 9..52. The inset one is its box, 10..50.
  EXPECT_EQ(cull_shadows(0, 2, {{8, 8, 52, 52, 2}}, scene), (std::vector<InstanceRun>{}));
  EXPECT_EQ(cull_shadows(0, 2, {{9, 8, 52, 52, 2}}, scene), (std::vector<InstanceRun>{{0, 1}}));
}

// An inset shadow paints inside its box and outside its hole: a later cover of the hole
// alone leaves the ring to be drawn; one of the whole box hides it.
TEST_F(Culling, AnInsetShadowIsHiddenOnlyWithItsWholeBox) {
  brix::Scene scene;
  brix::Shadow ring = brix::testing::shadow(rect(10, 10, 100, 100));
  ring.inset = 1;
  ring.shape_bounds = rect(20, 20, 80, 80);
  ring.order = 1;
  scene.shadows = {ring};
  EXPECT_EQ(cull_shadows(0, 1, {{15, 15, 105, 105, 2}}, scene), (std::vector<InstanceRun>{{0, 1}}));
  EXPECT_EQ(cull_shadows(0, 1, {{10, 10, 110, 110, 2}}, scene), (std::vector<InstanceRun>{}));
}

}  // namespace
}  // namespace brix_windows

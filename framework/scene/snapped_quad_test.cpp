#include "framework/scene/snapped_quad.h"

#include <gtest/gtest.h>

#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

const Hsla kWhite{0, 0, 1, 1};
const Hsla kBlack{0, 0, 0, 1};

PaintQuad box(SceneBounds bounds, Hsla fill = kWhite) {
  PaintQuad paint;
  paint.bounds = bounds;
  paint.background.solid = fill;
  return paint;
}

Scene paint(const PaintQuad& quad, float scale = 1, float opacity = 1) {
  Scene scene;
  paint_snapped_quad(scene, {scale, opacity, rect(0, 0, 1000, 1000)}, quad);
  return scene;
}

std::vector<SceneBounds> masks(const Scene& scene) {
  std::vector<SceneBounds> out;
  for (const Quad& q : scene.quads) out.push_back(q.content_mask.bounds);
  return out;
}

TEST(SnappedQuadTest, SnapsBoxesToDevicePixelsWithHalvesTowardZero) {
  struct Case {
    float x, scale;
    float expected_x;
  };
  for (Case c : {Case{10.5f, 1, 10}, Case{10.6f, 1, 11}, Case{-10.5f, 1, -10}, Case{5.25f, 2, 10}, Case{5.3f, 2, 11}}) {
    Scene scene = paint(box(rect(c.x, 0, 20, 20)), c.scale);
    ASSERT_EQ(scene.quads.size(), 1u);
    EXPECT_EQ(scene.quads[0].bounds.origin.x, c.expected_x) << c.x << " at " << c.scale;
  }
  // The content mask is snapped outward.
  Scene scene;
  paint_snapped_quad(scene, {1, 1, rect(0.5f, 0.5f, 10, 10)}, box(rect(0, 0, 5, 5)));
  EXPECT_EQ(scene.quads[0].content_mask.bounds, rect(0, 0, 11, 11));
}

TEST(SnappedQuadTest, BorderWidthsAreWholePixelsAndNeverThinnerThanOne) {
  struct Case {
    float width;
    float expected;
  };
  for (Case c : {Case{0.2f, 1}, Case{0, 0}, Case{-3, 1}, Case{std::nanf(""), 1}, Case{2.5f, 2}, Case{2.6f, 3}}) {
    PaintQuad paint_quad = box(rect(0, 0, 50, 50));
    paint_quad.border_widths = {c.width, 0, 0, 0};
    paint_quad.border_color = kBlack;
    paint_quad.corner_radii = {4, 4, 4, 4};  // the bands then carry the whole quad
    Scene scene = paint(paint_quad);
    ASSERT_EQ(scene.quads.size(), 5u) << c.width;
    EXPECT_EQ(scene.quads.back().border_widths.top, c.expected) << c.width;
  }
}

TEST(SnappedQuadTest, OpaqueSquareBorderSplitsIntoInteriorAndBands) {
  PaintQuad paint_quad = box(rect(0, 0, 100, 50));
  paint_quad.border_widths = {2, 2, 2, 2};
  paint_quad.border_color = kBlack;
  Scene scene = paint(paint_quad);
  ASSERT_EQ(scene.quads.size(), 5u);
  EXPECT_EQ(masks(scene), (std::vector<SceneBounds>{rect(2, 2, 96, 46), rect(0, 0, 100, 2), rect(0, 48, 100, 2),
                                                    rect(0, 2, 2, 46), rect(98, 2, 2, 46)}));
  EXPECT_EQ(orders(scene.quads), (std::vector<uint32_t>(5, 1)));
  // The interior is a plain fill; the bands are plain fills in the border colour.
  EXPECT_EQ(scene.quads[0].border_widths, Edges<float>{});
  EXPECT_EQ(scene.quads[1].background.solid, kBlack);
  EXPECT_EQ(scene.quads[1].border_widths, Edges<float>{});
  for (const Quad& q : scene.quads) EXPECT_EQ(q.bounds, rect(0, 0, 100, 50));
}

TEST(SnappedQuadTest, TranslucentOrRoundedBordersKeepTheWholeQuadInTheBands) {
  PaintQuad translucent = box(rect(0, 0, 100, 50));
  translucent.border_widths = {2, 2, 2, 2};
  translucent.border_color = {0, 0, 0, 0.5f};
  Scene scene = paint(translucent);
  ASSERT_EQ(scene.quads.size(), 5u);
  EXPECT_EQ(scene.quads[1].border_widths.top, 2);
  // The general interior keeps a pixel away from the borders.
  EXPECT_EQ(scene.quads[0].content_mask.bounds, rect(3, 3, 94, 44));

  // Only a border: four bands.
  PaintQuad ring = translucent;
  ring.background.solid.a = 0;
  EXPECT_EQ(paint(ring).quads.size(), 4u);

  // Radii that eat the whole box: one quad.
  PaintQuad pill = box(rect(0, 0, 2, 2));
  pill.corner_radii = {1, 1, 1, 1};
  EXPECT_EQ(paint(pill).quads.size(), 1u);
}

TEST(SnappedQuadTest, OpacityAndTransparency) {
  PaintQuad faded = box(rect(0, 0, 10, 10));
  Scene half = paint(faded, 1, 0.5f);
  EXPECT_EQ(half.quads[0].background.solid.a, 0.5f);
  EXPECT_TRUE(paint(faded, 1, 0).quads.empty());
  EXPECT_EQ(paint(faded, 1, 7).quads[0].background.solid.a, 1.0f);
}

}  // namespace
}  // namespace brix

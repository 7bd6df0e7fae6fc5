/*
 * Tests box_reaches_mask in two ways. A table of hand-computed cases pins down its answer for
 * edges, shadows, scales and input that is not finite. A sweep then paints the same box into two
 * windows, one with skipping turned off, and compares fingerprints of the built scenes, so a wrong
 * "does not reach" shows up as a difference in what is painted.
 */
#include "framework/style/paint_reach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/scene/rounded_clip_scene.h"
#include "framework/scene/scene_fingerprint.h"
#include "framework/testing/element_test_window.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

constexpr Hsla kShadowInk{0.6f, 0.5f, 0.4f, 1};

Bounds<Pixels> reach_box(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }
BoxShadow outer_shadow(float dx, float dy, float blur, float spread) {
  return {kShadowInk, {Pixels(dx), Pixels(dy)}, Pixels(blur), Pixels(spread), false};
}
BoxShadow inset_shadow(float blur, float spread) { return {kShadowInk, {}, Pixels(blur), Pixels(spread), true}; }

TEST(PaintReachTest, ABoxReachesTheMaskUnlessItAndItsShadowsLieWhollyOutside) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const SceneBounds mask{{100, 100}, {200, 100}};  // x 100..300, y 100..200
  struct Case {
    const char* name;
    Bounds<Pixels> bounds;
    std::vector<BoxShadow> shadows;
    float scale;
    bool reaches;
  };
  // At scale 1 the margin is 2: a box ending at x 98 widens to 100, only touches the mask and is
  // out. At scale 2 the margin is 1, so an end at 99 is out and one at 99.5 is in. The shadowed
  // boxes end at y 50: a blur of 20 adds 60 and gets to 110, past the mask's top at 100, while a
  // blur of 10 stops at 80. Counted as an outer shadow, the inset one would get to 50 + 40 + 90 =
  // 180.
  const std::vector<Case> cases{
      {"inside", reach_box(150, 150, 10, 10), {}, 1, true},
      {"straddling the left edge", reach_box(90, 150, 20, 10), {}, 1, true},
      {"far above", reach_box(150, 0, 10, 50), {}, 1, false},
      {"far below", reach_box(150, 260, 10, 10), {}, 1, false},
      {"far left", reach_box(0, 150, 50, 10), {}, 1, false},
      {"far right", reach_box(400, 150, 10, 10), {}, 1, false},
      {"ending on the left edge: kept by the margin", reach_box(90, 150, 10, 10), {}, 1, true},
      {"two device pixels left of it", reach_box(88, 150, 10, 10), {}, 1, false},
      {"one device pixel left of it at scale 2", reach_box(89.5f, 150, 10, 10), {}, 2, true},
      {"two device pixels left of it at scale 2", reach_box(89, 150, 10, 10), {}, 2, false},
      {"a negative size spans back from its origin", reach_box(110, 150, -20, 10), {}, 1, true},
      {"a shadow blurred into the mask", reach_box(150, 40, 10, 10), {outer_shadow(0, 0, 20, 0)}, 1, true},
      {"a shadow blurred short of it", reach_box(150, 40, 10, 10), {outer_shadow(0, 0, 10, 0)}, 1, false},
      {"a shadow moved into the mask", reach_box(150, 40, 10, 10), {outer_shadow(0, 60, 0, 0)}, 1, true},
      {"a shadow spread into the mask", reach_box(150, 40, 10, 10), {outer_shadow(0, 0, 0, 60)}, 1, true},
      {"a negative blur reaches as far as a positive one", reach_box(150, 40, 10, 10), {outer_shadow(0, 0, -20, 0)}, 1, true},
      {"an inset shadow stays inside its box", reach_box(150, 40, 10, 10), {inset_shadow(30, -40)}, 1, false},
      {"a box of infinite width", reach_box(-inf, 0, inf, 10), {}, 1, true},
      {"a box without a number", reach_box(nan, 0, 10, 10), {}, 1, true},
      {"a shadow without a number", reach_box(150, 0, 10, 10), {outer_shadow(0, 0, nan, 0)}, 1, true},
      {"no scale", reach_box(150, 0, 10, 10), {}, 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(box_reaches_mask(c.bounds, c.shadows, mask, c.scale), c.reaches) << c.name;

  // The box covers this mask's origin, so only the missing width can make the answer false.
  EXPECT_FALSE(box_reaches_mask(reach_box(0, 0, 10, 10), {}, {{0, 0}, {0, 10}}, 1)) << "a mask without area";
  EXPECT_TRUE(box_reaches_mask(reach_box(0, 0, 10, 10), {}, {{nan, 0}, {10, 10}}, 1)) << "a mask without a number";
  EXPECT_TRUE(box_reaches_mask(reach_box(0, 0, 10, 10), {}, {{0, 0}, {inf, 10}}, 1)) << "an endless mask";
}

// Boxes swept across every edge of a mask in fifths of a pixel, at scales that round edges
// differently, with and without borders, radii and shadows: what the finished scene holds
// is the same whether masked-out boxes are skipped or built and dropped by the scene.
TEST(PaintReachTest, SkippingMaskedOutBoxesLeavesTheFinishedSceneAsItWas) {
  ::brix::testing::TestApp test;
  AppMut app = test.borrow();
  std::vector<Style> styles(3);
  for (Style& style : styles) {
    // Every style gets a fill, so even the first one, without border or shadow, has something to
    // paint.
    Background fill;
    fill.solid = kShadowInk;
    style.background = fill;
  }
  styles[1].border_widths = Edges<AbsoluteLength>::all(AbsoluteLength::pixels(1.5f));
  styles[1].border_color = Hsla{0, 0, 0.2f, 1};
  styles[1].corner_radii = Corners<AbsoluteLength>::all(AbsoluteLength::pixels(3));
  // The outer shadow grows by 0.75 + 3 x 1.5 = 5.25 on each side, and its offset takes it 6.5
  // below the box but only 4 above.
  styles[2].box_shadow = {outer_shadow(0.5f, 1.25f, 1.5f, 0.75f), inset_shadow(2, 1)};
  const SceneBounds mask{{20.3f, 30.7f}, {40.45f, 25.15f}};

  ::brix::testing::ElementTestWindow windows[2];
  // The reference window, which paints each box whether or not it reaches the mask.
  windows[0].skip_masked_out_boxes = false;
  size_t compared = 0, skipped = 0;
  for (float scale : {1.0f, 1.25f, 1.5f, 2.0f, 3.0f}) {
    for (const Style& style : styles) {
      // Offsets run from -9 to 9. The farthest reach is the shadow's 6.5 plus the margin of 2 at
      // scale 1, 8.5 in all, so the sweep passes the point of skipping at each edge. Counting in
      // whole steps keeps rounding errors from adding up.
      for (int step = -45; step <= 45; ++step) {
        const float d = static_cast<float>(step) / 5;
        // Across the left and right edges, then across the top and bottom ones.
        for (Bounds<Pixels> bounds : {reach_box(20.3f - 6 + d, 40, 6, 5), reach_box(60.75f + d, 40, 6, 5),
                                      reach_box(30, 30.7f - 6 + d, 5, 6), reach_box(30, 55.85f + d, 5, 6)}) {
          uint64_t fingerprints[2];
          // The flag doubles as the index: 0 for the reference window, 1 for the skipping one.
          for (bool skip : {false, true}) {
            ::brix::testing::ElementTestWindow& window = windows[skip];
            // Starts from an empty scene, so a fingerprint covers one box only and a mismatch
            // points to the position and scale in the message.
            window.painted = Scene();
            window.scale = scale;
            window.content_mask = mask;
            // Counted in the second pass only, so a skipped box counts once per comparison.
            if (skip && !box_reaches_mask(bounds, style.box_shadow, mask, scale)) ++skipped;
            style.paint(bounds, window, *app, [](ElementWindow&, App&) {});
            // The fingerprint is taken after the build, because the two scenes need to agree only
            // once finished.
            RoundedClipScene::build(window.painted);
            fingerprints[skip] = ::brix::testing::SceneFingerprint({}).of(window.painted);
          }
          EXPECT_EQ(fingerprints[0], fingerprints[1]) << "scale " << scale << " at " << bounds.origin.x.value << ", "
                                                      << bounds.origin.y.value;
          ++compared;
        }
      }
    }
  }
  // Without this the test could pass with nothing skipped, as both windows would do the same work.
  // There are 5 scales x 3 styles x 91 steps x 4 edges = 5460 comparisons, so more than 1365 must
  // be skips.
  EXPECT_GT(skipped, compared / 4) << "the sweep reaches boxes that are skipped";
}

}  // namespace
}  // namespace brix

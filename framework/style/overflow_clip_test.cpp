/*
 * Checks when a style yields a rounded clip and where that clip lies, changing one style step by
 * step, so each expectation depends on the assignments before it.
 */
#include "framework/style/overflow_clip.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

Bounds<Pixels> box(float x, float y, float w, float h) { return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}}; }

TEST(StyleOverflowClipTest, RoundedBoxesClippingBothAxesClipInsideTheirBorders) {
  Style style;
  style.corner_radii = Corners<AbsoluteLength>::all(AbsoluteLength::rems(0.5f));
  style.border_widths = Edges<AbsoluteLength>::all(AbsoluteLength::pixels(2));
  EXPECT_FALSE(overflow_clip(style, box(0, 0, 100, 50), Pixels(16), 1));  // overflow visible
  style.overflow = {Overflow::Hidden, Overflow::Visible};
  EXPECT_FALSE(overflow_clip(style, box(0, 0, 100, 50), Pixels(16), 1));  // one axis only
  style.overflow = {Overflow::Hidden, Overflow::Scroll};
  // The 2 pixel borders come off each side before scaling: x is (10 + 2) x 2 = 24, and the width
  // is (100 - 4) x 2 = 192.
  std::optional<RoundedClip> clip = overflow_clip(style, box(10, 0, 100, 50), Pixels(16), 2);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->bounds, (Bounds<float>{{24, 4}, {192, 92}}));
  EXPECT_EQ(clip->corner_radii[0], 12);  // (8 rem-pixels - 2) x 2
  // Overflow still clips both axes here, so the zero radii alone remove the clip.
  style.corner_radii = Corners<AbsoluteLength>::all(AbsoluteLength::pixels(0));
  EXPECT_FALSE(overflow_clip(style, box(0, 0, 100, 50), Pixels(16), 1));
}

}  // namespace
}  // namespace brix

/*
 * Checks how a rounded box's borders and radii become a clip in device pixels, and how painting
 * through a clip brackets the content in the operation list.
 */
#include "framework/scene/rounded_clip.h"

#include <gtest/gtest.h>

#include "framework/scene/scene.h"
#include "framework/scene/scene_test_support.h"

namespace brix {
namespace {

using namespace brix::testing;

TEST(RoundedClipInsideBordersTest, OnlyRoundedBoxesClippingBothAxesClip) {
  Corners<float> round{8, 8, 8, 8};
  EXPECT_FALSE(rounded_clip_inside_borders(false, round, {}, rect(0, 0, 100, 50), 1));
  EXPECT_FALSE(rounded_clip_inside_borders(true, {}, {}, rect(0, 0, 100, 50), 1));
  // One rounded corner is enough to need a clip.
  EXPECT_TRUE(rounded_clip_inside_borders(true, {0, 0, 3, 0}, {}, rect(0, 0, 100, 50), 1));
}

TEST(RoundedClipInsideBordersTest, ClipsInsideTheBordersInDevicePixels) {
  std::optional<RoundedClip> clip = rounded_clip_inside_borders(true, {40, 4, 8, 0}, {2, 1, 10, 6}, rect(10, 20, 100, 50), 2);
  ASSERT_TRUE(clip);
  // The borders are top 2, right 1, bottom 10 and left 6, so x is (10 + 6) * 2 = 32, y is (20 + 2)
  // * 2 = 44, the width is (100 - 7) * 2 = 186 and the height is (50 - 12) * 2 = 76.
  EXPECT_EQ(clip->bounds, rect(32, 44, 186, 76));
  // Top-left: clamped to 25, less the left (6) and top (2) borders; top-right 4 less 1 and 2;
  // bottom-right 8 less 1 and 10 (never below zero); bottom-left 0.
  EXPECT_EQ(std::vector<float>(clip->corner_radii, clip->corner_radii + 8),
            (std::vector<float>{38, 46, 6, 4, 14, 0, 0, 0}));
}

TEST(PaintClippedContentTest, BracketsTheContentWhenThereIsAClip) {
  Scene scene;
  int painted = 0;
  paint_clipped_content(scene, std::nullopt, [&] { ++painted; });
  EXPECT_TRUE(scene.ops.empty());
  RoundedClip shape = clip(rect(0, 0, 10, 10));
  paint_clipped_content(scene, shape, [&] {
    ++painted;
    scene.insert_primitive(quad(rect(0, 0, 5, 5)));
  });
  EXPECT_EQ(painted, 2);
  ASSERT_EQ(scene.ops.size(), 3u);
  // The close is operation 2 and the end is exclusive, hence 3.
  EXPECT_EQ(scene.rounded_clips.at(0).end, 3u);
  EXPECT_EQ(std::get<RoundedClipOp>(scene.ops[2]).clip, shape);
}

}  // namespace
}  // namespace brix

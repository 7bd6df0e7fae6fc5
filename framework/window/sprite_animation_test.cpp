#include <gtest/gtest.h>

#include <cmath>

#include "framework/window/sprite_animation.h"

namespace brix {
namespace {

SpriteAnimation spinner() {
  SpriteAnimation animation;
  animation.duration = Duration(1, 0);
  animation.from = SpriteMotion{1, 1, 0, 0, 0, 0};
  animation.to = SpriteMotion{2, 2, 10, 20, 1, 1};
  return animation;
}

TEST(SpriteAnimationTest, EasingsFollowTheirCurves) {
  struct Case {
    SpriteEasing easing;
    float p;
    float value;
  };
  for (Case c : {Case{SpriteEasing::Linear, 0.25f, 0.25f}, Case{SpriteEasing::Quadratic, 0.5f, 0.25f},
                 Case{SpriteEasing::QuadraticInOut, 0.25f, 0.125f}, Case{SpriteEasing::QuadraticInOut, 0.75f, 0.875f},
                 Case{SpriteEasing::QuinticOut, 0.5f, 0.96875f}, Case{SpriteEasing::DoublePulse, 0.2f, 1.0f},
                 Case{SpriteEasing::DoublePulse, 0.4f, 0.58f}}) {
    EXPECT_NEAR(ease(c.easing, c.p), c.value, 1e-4) << int(c.easing) << " at " << c.p;
  }
}

TEST(SpriteAnimationTest, AnAlternatingCycleReachesItsEndHalfWayAndComesBack) {
  SpriteAnimation animation = spinner();
  animation.alternate = true;
  EXPECT_EQ(animation.sample(Duration(0, 500'000'000)), animation.to);
  EXPECT_EQ(animation.sample(Duration(1, 0)), animation.from);
  EXPECT_EQ(animation.sample(Duration(7, 0)), animation.from) << "cycles repeat";
  animation.duration = Duration();
  EXPECT_EQ(animation.sample(Duration(0, 300'000'000)), animation.from) << "not animated";
}

TEST(SpriteAnimationTest, TheTransformTurnsAndScalesAboutThePivotInDevicePixels) {
  SpriteAnimation animation = spinner();
  animation.pivot = {5, 5};
  animation.scale_factor = 2;
  TransformationMatrix still = animation.transform(SpriteMotion{});
  EXPECT_TRUE(still.is_identity()) << "identity parts are skipped";
  TransformationMatrix turned = animation.transform(SpriteMotion{1, 1, 0, 0, static_cast<float>(M_PI) / 2, 1});
  // The pivot (10, 10 in device pixels) stays; (20, 10) turns to (10, 20).
  auto apply = [&](float x, float y) {
    return std::pair(turned.rotation_scale[0][0] * x + turned.rotation_scale[0][1] * y + turned.translation[0],
                     turned.rotation_scale[1][0] * x + turned.rotation_scale[1][1] * y + turned.translation[1]);
  };
  EXPECT_NEAR(apply(10, 10).first, 10, 1e-4);
  EXPECT_NEAR(apply(10, 10).second, 10, 1e-4);
  EXPECT_NEAR(apply(20, 10).first, 10, 1e-4);
  EXPECT_NEAR(apply(20, 10).second, 20, 1e-4);
  TransformationMatrix moved = animation.transform(SpriteMotion{2, 2, 3, 0, 0, 1});
  EXPECT_EQ(moved.rotation_scale[0][0], 2);
  EXPECT_EQ(moved.translation[0], 10 + 6 - 20) << "pivot + translation, then the scaled pivot back";
}

TEST(SpriteAnimationTest, OpacityIsClampedIntoTheBaseAlpha) {
  SpriteAnimation animation = spinner();
  animation.base_alpha = 0.5f;
  animation.color_hue = 0.25f;
  MonochromeSprite sprite;
  animation.apply(SpriteMotion{1, 1, 0, 0, 0, 3}, sprite);
  EXPECT_EQ(sprite.color, (Hsla{0.25f, 0, 0, 0.5f}));
  animation.apply(SpriteMotion{1, 1, 0, 0, 0, -1}, sprite);
  EXPECT_EQ(sprite.color.a, 0);
}

TEST(SpriteAnimationTest, TheShortestIntervalKeepsFramesComingAndNoIntervalMeansEveryFrame) {
  std::vector<SpriteAnimation> animations;
  EXPECT_EQ(continuous_frame_interval(animations), std::nullopt);
  animations.push_back(spinner());
  animations.back().frame_interval = Duration(0, 100'000'000);
  EXPECT_EQ(continuous_frame_interval(animations), Duration(0, 100'000'000));
  animations.push_back(spinner());
  EXPECT_EQ(continuous_frame_interval(animations), Duration());
}

}  // namespace
}  // namespace brix

#pragma once

#include <cstdint>
#include <optional>

#include "framework/color/color.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"
#include "framework/scheduler/time.h"

namespace brix {

// The six animated values of a sprite, in logical pixels and radians.
struct SpriteMotion {
  float scale_x = 1;
  float scale_y = 1;
  float translation_x = 0;
  float translation_y = 0;
  float rotation = 0;
  float opacity = 1;
  friend bool operator==(const SpriteMotion&, const SpriteMotion&) = default;
};

// Easing curves over a cycle's progress p in [0, 1).
enum class SpriteEasing : uint8_t {
  Linear = 0,
  Quadratic = 1,
  QuadraticInOut = 2,
  QuinticOut = 3,
  DoublePulse = 4,  // two bumps that start and end at about 0
};
float ease(SpriteEasing easing, float p);

// An animated monochrome sprite of a frame: the window moves it on every present.
struct SpriteAnimation {
  Duration duration;  // zero: not animated, shows `from`
  std::optional<Duration> frame_interval;
  SpriteMotion from;
  SpriteMotion to;
  bool alternate = false;  // each cycle runs forward, then back
  SpriteEasing scale_easing = SpriteEasing::Linear;
  SpriteEasing translation_easing = SpriteEasing::Linear;
  SpriteEasing rotation_easing = SpriteEasing::Linear;
  SpriteEasing opacity_easing = SpriteEasing::Linear;
  Point<float> pivot;  // logical pixels
  float color_hue = 0;
  float color_saturation = 0;
  float color_lightness = 0;
  float base_alpha = 1;
  uint64_t sprite_index = 0;  // in the scene's monochrome sprites
  float scale_factor = 1;

  // The motion `elapsed` after the App's reference instant.
  SpriteMotion sample(Duration elapsed) const;
  // The sprite's transform for a motion, in device pixels about the pivot.
  TransformationMatrix transform(const SpriteMotion& motion) const;
  // Writes the motion into the sprite: transform, colour and alpha.
  void apply(const SpriteMotion& motion, MonochromeSprite& sprite) const;
};

// The interval that keeps a frame's animations moving: the shortest asked for, an
// animation without one counting as zero; none without animations.
std::optional<Duration> continuous_frame_interval(const std::vector<SpriteAnimation>& animations);

}  // namespace brix

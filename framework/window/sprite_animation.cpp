#include "framework/window/sprite_animation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brix {

float ease(SpriteEasing easing, float p) {
  switch (easing) {
    case SpriteEasing::Linear:
      return p;
    case SpriteEasing::Quadratic:
      return p * p;
    case SpriteEasing::QuadraticInOut: {
      if (p < 0.5f) return 2 * p * p;
      float rest = 2 - 2 * p;
      return 1 - rest * rest / 2;
    }
    case SpriteEasing::QuinticOut:
      return 1 - std::pow(1 - p, 5.0f);
    case SpriteEasing::DoublePulse: {
      float first = (p - 0.2f) / 0.06f;
      float second = (p - 0.4f) / 0.05f;
      return std::exp(-(first * first)) + 0.58f * std::exp(-(second * second));
    }
  }
  return p;
}

namespace {

float mix(float from, float to, float e) { return from + (to - from) * e; }

}  // namespace

SpriteMotion SpriteAnimation::sample(Duration elapsed) const {
  if (duration.is_zero()) return from;
  Duration into = Duration::from_nanos(elapsed.as_nanos() % duration.as_nanos());
  float p = into.as_secs_f32() / duration.as_secs_f32();
  if (alternate) p = 1 - std::fabs(2 * p - 1);
  float scale = ease(scale_easing, p);
  float translation = ease(translation_easing, p);
  return SpriteMotion{
      .scale_x = mix(from.scale_x, to.scale_x, scale),
      .scale_y = mix(from.scale_y, to.scale_y, scale),
      .translation_x = mix(from.translation_x, to.translation_x, translation),
      .translation_y = mix(from.translation_y, to.translation_y, translation),
      .rotation = mix(from.rotation, to.rotation, ease(rotation_easing, p)),
      .opacity = mix(from.opacity, to.opacity, ease(opacity_easing, p)),
  };
}

TransformationMatrix SpriteAnimation::transform(const SpriteMotion& motion) const {
  TransformationMatrix m;
  // Each step is composed on the right: the last one listed applies to a point first.
  auto translate = [&](float x, float y) {
    if (x == 0 && y == 0) return;
    m.translation[0] += m.rotation_scale[0][0] * x + m.rotation_scale[0][1] * y;
    m.translation[1] += m.rotation_scale[1][0] * x + m.rotation_scale[1][1] * y;
  };
  auto multiply = [&](float a, float b, float c, float d) {
    float(&r)[2][2] = m.rotation_scale;
    float r00 = r[0][0] * a + r[0][1] * c, r01 = r[0][0] * b + r[0][1] * d;
    float r10 = r[1][0] * a + r[1][1] * c, r11 = r[1][0] * b + r[1][1] * d;
    r[0][0] = r00, r[0][1] = r01, r[1][0] = r10, r[1][1] = r11;
  };
  float s = scale_factor;
  translate(pivot.x * s + motion.translation_x * s, pivot.y * s + motion.translation_y * s);
  float cos = std::cos(motion.rotation), sin = std::sin(motion.rotation);
  if (!(cos == 1 && sin == 0)) multiply(cos, -sin, sin, cos);
  if (!(motion.scale_x == 1 && motion.scale_y == 1)) multiply(motion.scale_x, 0, 0, motion.scale_y);
  translate(-pivot.x * s, -pivot.y * s);
  return m;
}

void SpriteAnimation::apply(const SpriteMotion& motion, MonochromeSprite& sprite) const {
  sprite.transformation = transform(motion);
  sprite.color =
      Hsla{color_hue, color_saturation, color_lightness, base_alpha * std::clamp(motion.opacity, 0.0f, 1.0f)};
}

std::optional<Duration> continuous_frame_interval(const std::vector<SpriteAnimation>& animations) {
  std::optional<Duration> shortest;
  for (const SpriteAnimation& animation : animations) {
    Duration interval = animation.frame_interval.value_or(Duration());
    shortest = shortest ? std::min(*shortest, interval) : interval;
  }
  return shortest;
}

}  // namespace brix

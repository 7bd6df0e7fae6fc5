/*
 * Converts colours between hue, saturation, lightness and red, green, blue, and lays one colour
 * over another. Blending converts both colours to RGB, mixes each channel by the top's alpha and
 * converts back, since hues cannot be averaged channel by channel.
 */
#include "framework/color/color.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace brix {

namespace {

struct Rgb {
  float r;
  float g;
  float b;
};

Rgb to_rgb(Hsla c) {
  float chroma = (1 - std::fabs(2 * c.l - 1)) * c.s;
  float x = chroma * (1 - std::fabs(std::fmod(6 * c.h, 2.0f) - 1));
  // `m` lifts all channels equally to reach the lightness. Channels may leave 0..1 when the input
  // does, so callers clamp.
  float m = c.l - chroma / 2;
  Rgb rgb;
  // A hue of exactly 1 lands in sector 6, which is sector 0 again.
  switch (base::saturating_cast<int>(std::floor(6 * c.h))) {
    case 0:
    case 6:
      rgb = {chroma, x, 0};
      break;
    case 1:
      rgb = {x, chroma, 0};
      break;
    case 2:
      rgb = {0, chroma, x};
      break;
    case 3:
      rgb = {0, x, chroma};
      break;
    case 4:
      rgb = {x, 0, chroma};
      break;
    default:
      rgb = {chroma, 0, x};
      break;
  }
  return {rgb.r + m, rgb.g + m, rgb.b + m};
}

Hsla to_hsla(Rgb c, float alpha) {
  float max = base::float_max(base::float_max(c.r, c.g), c.b);
  float min = base::float_min(base::float_min(c.r, c.g), c.b);
  float l = (max + min) / 2;
  float d = max - min;
  float s = 0;
  // Black and white have no saturation, and skipping them avoids a division by zero.
  if (l != 0 && l != 1) s = l < 0.5f ? d / (2 * l) : d / (2 - 2 * l);
  float h = 0;
  if (d != 0) {
    if (max == c.r) {
      float sector = std::fmod((c.g - c.b) / d, 6.0f);
      // fmod keeps the sign: purple (0.5, 0, 0.5) gives -1, which becomes sector 5 and hue 5/6.
      if (sector < 0) sector += 6;
      h = sector / 6;
    } else if (max == c.g) {
      h = ((c.b - c.r) / d + 2) / 6;
    } else {
      h = ((c.r - c.g) / d + 4) / 6;
    }
  }
  return {h, s, l, alpha};
}

float mix(float top, float bottom, float top_alpha) {
  return std::clamp(top, 0.0f, 1.0f) * top_alpha + std::clamp(bottom, 0.0f, 1.0f) * (1 - top_alpha);
}

}  // namespace

Rgba to_rgba(Hsla color) {
  Rgb rgb = to_rgb(color);
  return {std::clamp(rgb.r, 0.0f, 1.0f), std::clamp(rgb.g, 0.0f, 1.0f), std::clamp(rgb.b, 0.0f, 1.0f), color.a};
}

Hsla Hsla::blend(Hsla bottom, Hsla top) {
  if (top.a >= 1) return top;
  if (top.a <= 0) return bottom;
  Rgb over = to_rgb(top);
  Rgb under = to_rgb(bottom);
  Rgb mixed{mix(over.r, under.r, top.a), mix(over.g, under.g, top.a), mix(over.b, under.b, top.a)};
  return to_hsla(mixed, bottom.a);
}

}  // namespace brix

/*
 * Converts 8-bit RGB to Hsla, with hue as a fraction of a full turn; packed literals are split
 * into bytes and take the same path.
 */
#include "kit/theme/rgb.h"

#include <algorithm>
#include <cmath>

namespace brix_kit {

brix::Hsla hsla_from_rgb(uint8_t r8, uint8_t g8, uint8_t b8, float alpha) {
  float r = r8 / 255.0f;
  float g = g8 / 255.0f;
  float b = b8 / 255.0f;
  float max = std::max({r, g, b});
  float min = std::min({r, g, b});
  float l = (max + min) / 2;
  float delta = max - min;
  float s = 0;
  // Black and white are left out because their divisor would be 0.
  if (l != 0 && l != 1) s = l < 0.5f ? delta / (2 * l) : delta / (2 - 2 * l);
  float h = 0;
  if (max != min) {
    if (max == r) {
      h = std::fmod((g - b) / delta, 6.0f);
      // fmod keeps the sign: 0xFF00FF gives -1, which becomes 5 and then a hue of 5/6.
      if (h < 0) h += 6;
    } else if (max == g) {
      h = (b - r) / delta + 2;
    } else {
      h = (r - g) / delta + 4;
    }
    h /= 6;
  }
  return brix::Hsla{h, s, l, alpha};
}

brix::Hsla rgb(uint32_t hex, float alpha) {
  // Each cast keeps the low 8 bits, so anything above 0xFFFFFF is dropped.
  return hsla_from_rgb(static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex),
                       alpha);
}

}  // namespace brix_kit

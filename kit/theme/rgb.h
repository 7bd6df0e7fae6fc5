#pragma once

#include <cstdint>

#include "framework/color/color.h"

namespace brix_kit {

// An 8-bit RGB colour as Hsla: channels over 255, lightness the mean of the largest and the
// smallest, hue taken from the largest channel (red, then green, then blue on ties).
brix::Hsla hsla_from_rgb(uint8_t r, uint8_t g, uint8_t b, float alpha = 1.0f);
// The same from a 0xRRGGBB literal, as design tables write colours.
brix::Hsla rgb(uint32_t hex, float alpha = 1.0f);

// Greys: lightness `l`, alpha `a` (black at 228/255 is grey(0, 228.0f / 255)).
constexpr brix::Hsla grey(float l, float a) { return brix::Hsla{0, 0, l, a}; }
constexpr brix::Hsla black(float a = 1.0f) { return grey(0, a); }
constexpr brix::Hsla white(float a = 1.0f) { return grey(1, a); }
constexpr brix::Hsla transparent() { return brix::Hsla{0, 0, 0, 0}; }

// The colour with its alpha multiplied: how disabled and translucent looks are derived.
constexpr brix::Hsla fade(brix::Hsla color, float factor) {
  color.a *= factor;
  return color;
}

}  // namespace brix_kit

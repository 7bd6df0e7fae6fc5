#pragma once

#include <bit>
#include <cstdint>

#include "base/formatting.h"

namespace brix {

// A colour as hue, saturation, lightness and alpha, each nominally in [0, 1]; the hue is a
// fraction of a full turn.
struct Hsla {
  float h = 0;
  float s = 0;
  float l = 0;
  float a = 0;

  // `top` laid over `bottom`: the top's alpha weights the mix of the two colours (channels
  // clamped to [0, 1] first) and the result keeps the bottom's alpha. An opaque top is
  // returned as it is, a transparent one gives the bottom.
  static Hsla blend(Hsla bottom, Hsla top);

  // Equal when every component has the same bit pattern: +0 and −0 differ, two NaNs with
  // the same bits are equal.
  friend constexpr bool operator==(const Hsla& x, const Hsla& y) {
    return std::bit_cast<uint32_t>(x.h) == std::bit_cast<uint32_t>(y.h) &&
           std::bit_cast<uint32_t>(x.s) == std::bit_cast<uint32_t>(y.s) &&
           std::bit_cast<uint32_t>(x.l) == std::bit_cast<uint32_t>(y.l) &&
           std::bit_cast<uint32_t>(x.a) == std::bit_cast<uint32_t>(y.a);
  }
};

// Red, green, blue and alpha in 0..1.
struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The colour in red, green and blue, each clamped to 0..1, with its alpha.
Rgba to_rgba(Hsla color);

}  // namespace brix

template <>
struct fmt::formatter<brix::Hsla> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const brix::Hsla& c, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Hsla {{ h: {}, s: {}, l: {}, a: {} }}", c.h, c.s, c.l, c.a);
  }
};

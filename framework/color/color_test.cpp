/*
 * Pins down the colour arithmetic: bitwise equality, blending at and between the alpha extremes,
 * and the conversion to RGB. Exact comparisons are used where an input must be handed back
 * untouched or two paths must agree, near ones where rounding is expected.
 */
#include "framework/color/color.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brix {
namespace {

constexpr Hsla kBlue{2.f / 3, 1, 0.5f, 1};

TEST(HslaTest, EqualityComparesBitPatterns) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  // Plain float comparison would give the opposite answer in both cases, since 0 equals -0 and NaN
  // differs from itself.
  EXPECT_NE((Hsla{0, 0, 0, 1}), (Hsla{-0.f, 0, 0, 1}));
  EXPECT_EQ((Hsla{nan, 0, 0, 1}), (Hsla{nan, 0, 0, 1}));
  EXPECT_EQ(fmt::format("{}", Hsla{0.5f, 1, 0.25f, 1}), "Hsla { h: 0.5, s: 1, l: 0.25, a: 1 }");
}

TEST(HslaTest, BlendReturnsAnEndpointExactlyAtFullAndZeroAlpha) {
  Hsla top{0.1f, 0.2f, 0.3f, 1};
  EXPECT_EQ(Hsla::blend(kBlue, top), top);
  Hsla clear{0.1f, 0.2f, 0.3f, 0};
  EXPECT_EQ(Hsla::blend(kBlue, clear), kBlue);
  Hsla beyond{0.1f, 0.2f, 0.3f, 1.5f};
  EXPECT_EQ(Hsla::blend(kBlue, beyond), beyond);
}

TEST(HslaTest, BlendMixesInRgbAndKeepsTheBottomAlpha) {
  // Half-transparent red over opaque blue is purple: RGB (0.5, 0, 0.5).
  Hsla mixed = Hsla::blend(kBlue, Hsla{0, 1, 0.5f, 0.5f});
  EXPECT_NEAR(mixed.h, 5.f / 6, 1e-6);
  EXPECT_NEAR(mixed.s, 1, 1e-6);
  EXPECT_NEAR(mixed.l, 0.25f, 1e-6);
  EXPECT_EQ(mixed.a, 1);

  Hsla bottom{0.3f, 0.5f, 0.5f, 0.25f};
  EXPECT_EQ(Hsla::blend(bottom, Hsla{0.7f, 0.5f, 0.5f, 0.5f}).a, 0.25f);
}

TEST(HslaTest, BlendTreatsHueOneAsZeroAndClampsChannels) {
  Hsla bottom{0.3f, 0.6f, 0.4f, 1};
  EXPECT_EQ(Hsla::blend(bottom, Hsla{1, 1, 0.5f, 0.4f}), Hsla::blend(bottom, Hsla{0, 1, 0.5f, 0.4f}));
  // A lightness above 1 is white once the channels are clamped.
  EXPECT_EQ(Hsla::blend(bottom, Hsla{0.2f, 0, 1.7f, 0.4f}), Hsla::blend(bottom, Hsla{0.2f, 0, 1, 0.4f}));
  // Lightness 2 gives channels of at least 1.7, which are clamped to 1 before mixing; white over
  // white then has no spread, so hue and saturation come back as 0.
  Hsla white_over_white = Hsla::blend(Hsla{0, 0, 1, 1}, Hsla{0.5f, 0.3f, 2, 0.5f});
  EXPECT_EQ(white_over_white, (Hsla{0, 0, 1, 1}));
}

// For hue -0.5, x works out as -1 and the last sector gives (1, 0, -1), whose blue is clamped to
// 0.
TEST(HslaTest, ToRgbaGivesTheSectorsColoursClampedWithTheAlpha) {
  struct Case {
    Hsla in;
    Rgba out;
  } cases[] = {
      {{0, 1, 0.5f, 1}, {1, 0, 0, 1}},
      {{1.f / 3, 1, 0.5f, 0.5f}, {0, 1, 0, 0.5f}},
      {kBlue, {0, 0, 1, 1}},
      {{1, 1, 0.5f, 1}, {1, 0, 0, 1}},      // a full turn is the first sector again
      {{-0.5f, 1, 0.5f, 1}, {1, 0, 0, 1}},  // outside a turn: the last sector, x from the hue
      {{0, 0, 1.5f, 1}, {1, 1, 1, 1}},      // too light: clamped
      {{0, 0, 0.25f, 1}, {0.25f, 0.25f, 0.25f, 1}},
  };
  for (const Case& c : cases) {
    Rgba rgba = to_rgba(c.in);
    EXPECT_FLOAT_EQ(rgba.r, c.out.r) << fmt::format("{}", c.in);
    EXPECT_FLOAT_EQ(rgba.g, c.out.g) << fmt::format("{}", c.in);
    EXPECT_FLOAT_EQ(rgba.b, c.out.b) << fmt::format("{}", c.in);
    EXPECT_EQ(rgba.a, c.out.a);
  }
}

}  // namespace
}  // namespace brix

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework_windows/shaders/glyph_shading.h"
#include "framework_windows/shaders/path_shading.h"
#include "framework_windows/shaders/quad_shading.h"
#include "framework_windows/shaders/shadow_shading.h"
#include "framework_windows/shaders/underline_shading.h"

namespace brix_windows::shaders {
namespace {

brix::Quad bordered_quad(brix::Edges<float> widths, brix::Corners<float> radii = {}) {
  brix::Quad q;
  q.bounds = {{0, 0}, {40, 30}};
  q.content_mask.bounds = q.bounds;
  q.background.solid = {0, 1, 0.5f, 1};        // red
  q.border_color = {2.0f / 3.0f, 1, 0.5f, 1};  // blue
  q.border_widths = widths;
  q.corner_radii = radii;
  return q;
}

Rgba shade(const brix::Quad& q, float px, float py) {
  return shade_quad(q, BoxFill(q.background, q.bounds), fill_stops(q.background), hsla_to_rgba(q.border_color), px, py);
}

TEST(QuadShadingTest, ABorderOnTopOnlyLeavesTheOtherSidesFilled) {
  const brix::Quad q = bordered_quad({5, 0, 0, 0});
  EXPECT_EQ(shade(q, 20.5f, 2.5f), (Rgba{0, 0, 1, 1}));   // in the top border
  EXPECT_EQ(shade(q, 0.5f, 15.5f), (Rgba{1, 0, 0, 1}));   // left edge: fill
  EXPECT_EQ(shade(q, 39.5f, 15.5f), (Rgba{1, 0, 0, 1}));  // right edge: fill
  EXPECT_EQ(shade(q, 20.5f, 29.5f), (Rgba{1, 0, 0, 1}));  // bottom edge: fill
  EXPECT_EQ(shade(q, 20.5f, 5.5f), (Rgba{1, 0, 0, 1}));   // just below the border
  // The border's inner edge is antialiased: half covered at a distance of 0 from it.
  Rgba edge = shade(q, 20.5f, 5.0f);
  EXPECT_FLOAT_EQ(edge.r, 0.5f);
  EXPECT_FLOAT_EQ(edge.b, 0.5f);
}

TEST(QuadShadingTest, RoundedCornersCutTheOutsideAndKeepTheBorderRound) {
  const brix::Quad q = bordered_quad({2, 2, 2, 2}, {10, 10, 10, 10});
  EXPECT_EQ(shade(q, 0.5f, 0.5f).a, 0);                   // outside the corner's arc
  EXPECT_EQ(shade(q, 20.5f, 15.5f), (Rgba{1, 0, 0, 1}));  // inside
  Rgba arc = shade(q, 3.5f, 3.5f);                        // on the border's arc near (2.9, 2.9)
  EXPECT_GT(arc.b, 0.9f);
  EXPECT_GT(arc.a, 0.9f);
  Rgba inner = shade(q, 7.5f, 7.5f);  // inside the inner arc
  EXPECT_EQ(inner, (Rgba{1, 0, 0, 1}));
}

TEST(QuadShadingTest, SquareDashesAreTwoWidthsLongWithAGapOfOne) {
  brix::Quad q = bordered_quad({2, 2, 2, 2});
  q.bounds.size = {40, 40};
  q.border_style = 1;
  // Top side: u = 1/6, n = 40/6 - 2/3 = 6 periods of 6 px: dash over x in [0, 4), gap [4, 6).
  EXPECT_EQ(dash_coverage(q, 2.5f, 0.5f), 1);
  EXPECT_EQ(dash_coverage(q, 5.0f, 0.5f), 0);
  EXPECT_EQ(dash_coverage(q, 8.5f, 0.5f), 1);
  EXPECT_NEAR(dash_coverage(q, 4.0f, 0.5f), 0.5f, 1e-5f);
  EXPECT_EQ(shade(q, 5.0f, 1.0f), (Rgba{1, 0, 0, 1}));  // the gap shows the fill
  // Left side runs along y the same way.
  EXPECT_EQ(dash_coverage(q, 0.5f, 5.0f), 0);
  EXPECT_EQ(dash_coverage(q, 0.5f, 8.5f), 1);
}

TEST(QuadShadingTest, ShortSquareBordersAreSolid) {
  brix::Quad q = bordered_quad({4, 4, 4, 4});
  q.bounds.size = {10, 10};  // n = 10/12 - 2/3 = 1/6
  q.border_style = 1;
  EXPECT_EQ(dash_coverage(q, 5.5f, 0.5f), 1);
  EXPECT_EQ(dash_coverage(q, 0.5f, 5.5f), 1);
}

TEST(QuadShadingTest, RoundedDashesRunOnThroughTheCorners) {
  brix::Quad q = bordered_quad({2, 2, 2, 2}, {6, 6, 6, 6});
  q.bounds.size = {40, 40};
  q.border_style = 1;
  // The coverage along the outline changes continuously: sample the border's middle line
  // around the top-right corner and check that no step is larger than one pixel's slope.
  float previous = -1;
  int dashes = 0;
  for (int i = 0; i <= 40; ++i) {
    const float angle = 3.14159265f / 2 * float(i) / 40;
    const float px = 34 + 5 * std::sin(angle), py = 6 - 5 * std::cos(angle);
    const float c = dash_coverage(q, px, py);
    if (previous >= 0) {
      EXPECT_LE(std::fabs(c - previous), 0.75f) << i;
    }
    if (previous < 0.5f && c >= 0.5f) ++dashes;
    previous = c;
  }
  EXPECT_GE(dashes, 1);
  // Solid parts and gaps both occur along the top side.
  float low = 1, high = 0;
  for (float x = 6; x < 34; x += 0.5f) {
    low = std::min(low, dash_coverage(q, x, 1));
    high = std::max(high, dash_coverage(q, x, 1));
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);
}

TEST(QuadShadingTest, SolidQuadLanesGiveEveryPixelTheScalarColour) {
  // Edges, corners and borders that cut pixels, borders of unequal widths (elliptic inner
  // corners), sides without a border, square corners, and translucent and empty fills.
  struct Case {
    brix::Edges<float> widths;
    brix::Corners<float> radii;
    float fill_alpha;
  };
  const Case cases[] = {
      {brix::Edges<float>::all(1), brix::Corners<float>::all(6), 1},
      {brix::Edges<float>::all(1.3f), brix::Corners<float>::all(4.6f), 0.7f},
      {{2, 0.5f, 3, 0}, {0, 7, 3.5f, 12}, 0.4f},
      {brix::Edges<float>::all(0), brix::Corners<float>::all(8), 1},
      {brix::Edges<float>::all(1), {}, 0},
      {{0, 4, 0, 1}, brix::Corners<float>::all(30), 0.9f},
  };
  using host::gpu::lane_count;
  using host::gpu::LaneF;
  for (const Case& c : cases) {
    brix::Quad q = bordered_quad(c.widths, c.radii);
    q.bounds = {{2.3f, 1.6f}, {40.4f, 30.3f}};
    q.background.solid.a = c.fill_alpha;
    const Rgba fill = fill_stops(q.background).first, border = hsla_to_rgba(q.border_color);
    const LaneF fills[4] = {LaneF{} + fill.r, LaneF{} + fill.g, LaneF{} + fill.b, LaneF{} + fill.a};
    const LaneF borders[4] = {LaneF{} + border.r, LaneF{} + border.g, LaneF{} + border.b, LaneF{} + border.a};
    for (int y = 0; y < 34; ++y) {
      for (int x = 0; x < 46; x += lane_count) {
        LaneF px;
        for (int i = 0; i < lane_count; ++i) px[i] = float(x + i) + 0.5f;
        const QuadLanes lanes = shade_solid_quad(q, fills, borders, px, LaneF{} + (float(y) + 0.5f));
        for (int i = 0; i < lane_count; ++i) {
          const Rgba expected = shade(q, px[i], float(y) + 0.5f);
          const float got[4] = {lanes.channel[0][i], lanes.channel[1][i], lanes.channel[2][i], lanes.channel[3][i]};
          const float want[4] = {expected.r, expected.g, expected.b, expected.a};
          EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << "pixel " << x + i << ", " << y;
        }
      }
    }
  }
}

TEST(QuadShadingTest, AnOpaqueQuadsInteriorIsFillEverywhereInside) {
  struct Case {
    brix::Edges<float> widths;
    brix::Corners<float> radii;
    float fill_alpha;
    bool has_interior;
  };
  const Case cases[] = {
      {brix::Edges<float>::all(1), brix::Corners<float>::all(10), 1, true},
      {{2, 0.5f, 3, 0}, {0, 7, 3.5f, 12}, 1, true},
      {brix::Edges<float>::all(0), brix::Corners<float>::all(6.3f), 1, true},
      {brix::Edges<float>::all(1.5f), {}, 1, true},
      {brix::Edges<float>::all(0), {}, 1, true},                                  // plain: the whole quad
      {brix::Edges<float>::all(1), brix::Corners<float>::all(10), 0.99f, false},  // translucent
      {brix::Edges<float>::all(1), brix::Corners<float>::all(20), 1, false},      // all corners
  };
  for (const Case& c : cases) {
    brix::Quad q = bordered_quad(c.widths, c.radii);
    q.bounds = {{2.3f, 1.6f}, {40.4f, 30.3f}};
    q.background.solid.a = c.fill_alpha;
    const brix::SceneBounds inside = opaque_interior(q);
    EXPECT_EQ(inside.size.width > 0, c.has_interior);
    const Rgba fill = fill_stops(q.background).first;
    size_t pixels = 0;
    for (float py = 0.5f; py < 34; ++py) {
      for (float px = 0.5f; px < 46; ++px) {
        if (px < inside.origin.x || px >= inside.origin.x + inside.size.width || py < inside.origin.y ||
            py >= inside.origin.y + inside.size.height) {
          continue;
        }
        ++pixels;
        EXPECT_EQ(shade(q, px, py), fill) << px << ", " << py;
      }
    }
    // The arm reaches across a good part of the quad.
    if (c.has_interior) {
      EXPECT_GT(pixels, 40u * 30u / 4u);
    }
  }
  brix::Quad gradient = bordered_quad({});
  gradient.background.tag = brix::BackgroundTag::LinearGradient;
  EXPECT_EQ(opaque_interior(gradient).size.width, 0);
}

TEST(QuadShadingTest, SolidOpaqueNeedsAnOpaqueFlatRectangle) {
  brix::Quad q = bordered_quad({});
  EXPECT_TRUE(is_solid_opaque(q));
  q.background.solid.a = 0.99f;
  EXPECT_FALSE(is_solid_opaque(q));
  EXPECT_TRUE(is_plain_solid_rectangle(q));
  q.corner_radii.bottom_left = 1;
  EXPECT_FALSE(is_plain_solid_rectangle(q));
}

brix::Shadow shadow_of(float blur, uint32_t inset = 0) {
  brix::Shadow s;
  s.blur_radius = blur;
  s.bounds = {{0, 0}, {100, 100}};
  s.shape_bounds = {{30, 30}, {40, 40}};
  s.corner_radii = {4, 4, 4, 4};
  s.shape_corner_radii = {4, 4, 4, 4};
  s.inset = inset;
  return s;
}

TEST(ShadowShadingTest, WithoutBlurTheShadowIsAHardRoundedRectangle) {
  const brix::Shadow s = shadow_of(0);
  const ShadowParams p = shadow_params(s);
  EXPECT_EQ(shadow_alpha(s, p, 50.5f, 50.5f), 1);
  EXPECT_EQ(shadow_alpha(s, p, 30.5f, 50.5f), 1);
  EXPECT_EQ(shadow_alpha(s, p, 29.5f, 50.5f), 0);
  EXPECT_EQ(shadow_alpha(s, p, 30.5f, 30.5f), 0);  // cut by the corner radius
}

TEST(ShadowShadingTest, BlurFadesAcrossTheEdge) {
  const brix::Shadow s = shadow_of(4);
  const ShadowParams p = shadow_params(s);
  EXPECT_NEAR(shadow_alpha(s, p, 50, 50), 1, 1e-3f);
  EXPECT_NEAR(shadow_alpha(s, p, 30, 50), 0.5f, 0.05f);
  EXPECT_NEAR(shadow_alpha(s, p, 10, 50), 0, 1e-3f);
  float previous = 1;
  for (float x = 40; x > 15; x -= 1) {
    const float a = shadow_alpha(s, p, x, 50);
    EXPECT_LE(a, previous + 1e-6f) << x;
    previous = a;
  }
  // Blur parameters of this square shape: s = 4 sqrt(2), no size correction.
  EXPECT_FLOAT_EQ(p.inverse_sigma, 1 / (4 * 1.41421f));
  EXPECT_FLOAT_EQ(p.half_width, 20);
  EXPECT_FLOAT_EQ(p.min_side, 40);
}

TEST(ShadowShadingTest, ShadowsOfOneShapeAFractionApartKeepTheirOwnPixels) {
  // Shadows of one size and blur share what is remembered of their pixels; one placed a third
  // of a pixel further must not take the other's.
  brix::Shadow a = shadow_of(4), b = shadow_of(4);
  b.shape_bounds.origin.x += 1.0f / 3.0f;
  const ShadowParams pa = shadow_params(a), pb = shadow_params(b);
  const auto row = [](const brix::Shadow& s, const ShadowParams& p) {
    std::vector<float> alphas;
    for (int y = 20; y < 40; ++y) {
      for (int x = 0; x < 100; ++x) alphas.push_back(shadow_alpha(s, p, float(x) + 0.5f, float(y) + 0.5f));
    }
    return alphas;
  };
  const std::vector<float> first_a = row(a, pa), first_b = row(b, pb);
  EXPECT_NE(first_a, first_b);
  EXPECT_EQ(row(a, pa), first_a);
  EXPECT_EQ(row(b, pb), first_b);
}

TEST(ShadowShadingTest, AnInsetShadowIsZeroOutsideItsBounds) {
  const brix::Shadow s = shadow_of(4, 1);
  const ShadowParams p = shadow_params(s);
  EXPECT_EQ(shadow_alpha(s, p, -0.5f, 50), 0);
  EXPECT_EQ(shadow_alpha(s, p, 100.5f, 50), 0);
  EXPECT_NEAR(shadow_alpha(s, p, 5, 50), 1, 1e-3f);   // far from the shape: all shadow
  EXPECT_NEAR(shadow_alpha(s, p, 50, 50), 0, 1e-3f);  // inside the shape: none
}

TEST(UnderlineShadingTest, TheWaveIsCoveredAlongItsCentreLine) {
  brix::Underline u;
  u.bounds = {{0, 0}, {40, 8}};
  u.thickness = 1;
  u.wavy = 1;
  // At u = 0 the wave crosses the middle of the box.
  EXPECT_EQ(wavy_underline_coverage(u, 0, 4), 1);
  EXPECT_EQ(wavy_underline_coverage(u, 0, 7.5f), 0);
  // A quarter period on (f = 2π/8 per unit of h = 8 px: period 64 px) the wave is 0.8 px
  // lower.
  EXPECT_NEAR(wavy_underline_coverage(u, 16, 4 + 0.8f), 1, 1e-5f);
  EXPECT_EQ(wavy_underline_coverage(u, 16, 4 - 0.8f), 0);
}

GlobalParams text_params(float contrast, std::array<float, 4> gamma = {}, uint32_t bgr = 0) {
  GlobalParams p;
  for (int i = 0; i < 4; ++i) p.gamma_ratios[i] = gamma[i];
  p.grayscale_enhanced_contrast = contrast;
  p.subpixel_enhanced_contrast = contrast;
  p.is_bgr = bgr;
  return p;
}

TEST(GlyphShadingTest, DarkTextGainsContrastAndLightTextKeepsIt) {
  EXPECT_FLOAT_EQ(monochrome_glyph_alpha(0.5f, {0, 0, 0, 1}, text_params(1)), 0.5f * 2 / 1.5f);
  EXPECT_FLOAT_EQ(monochrome_glyph_alpha(0.5f, {1, 1, 1, 1}, text_params(1)), 0.5f);
  EXPECT_FLOAT_EQ(monochrome_glyph_alpha(0.5f, {0, 0, 0, 1}, text_params(0)), 0.5f);
  // Gamma ratios (g0 lum + g1) a1 + (g2 lum + g3) with lum = 1 (white text), a1 = 0.5.
  const float g[4] = {0.036725f * 4.031434f, -0.222775f * 4.0156865f, 0.3661f * 4.031434f, -0.08085f * 4.0156865f};
  const float c = (g[0] + g[1]) * 0.5f + (g[2] + g[3]);
  EXPECT_FLOAT_EQ(monochrome_glyph_alpha(0.5f, {1, 1, 1, 1}, text_params(1, {g[0], g[1], g[2], g[3]})),
                  0.5f + 0.25f * c);
}

TEST(GlyphShadingTest, SubpixelCoverageIsPerChannelAndBgrSwapsRedAndBlue) {
  const Rgba sampled{1, 0.5f, 0, 1};
  Rgba rgb = subpixel_glyph_alpha(sampled, {1, 1, 1, 0.5f}, text_params(1));
  EXPECT_FLOAT_EQ(rgb.r, 0.5f);
  EXPECT_FLOAT_EQ(rgb.g, 0.25f);
  EXPECT_FLOAT_EQ(rgb.b, 0);
  Rgba bgr = subpixel_glyph_alpha(sampled, {1, 1, 1, 0.5f}, text_params(1, {}, 1));
  EXPECT_FLOAT_EQ(bgr.r, 0);
  EXPECT_FLOAT_EQ(bgr.b, 0.5f);
}

// A tile with one downward line at x from y = 0 to 16, the reference at the origin.
struct VerticalEdgeTile {
  explicit VerticalEdgeTile(float x, int32_t backdrop) {
    tile.backdrop = backdrop;
    tile.curve_count = 1;
    curves[0].p0 = {x, 0};
    curves[0].p1 = {x, 16};
    curves[0].b = {0, 16};
  }
  float coverage(bool even_odd, float px, float py) const { return path_tile_coverage(tile, curves, even_odd, px, py); }

  brix::PathTile tile;
  std::vector<brix::PathCurve> curves = std::vector<brix::PathCurve>(1);
};

TEST(PathShadingTest, APixelLeftOfEveryCurveTakesTheBackdrop) {
  EXPECT_EQ(VerticalEdgeTile(10, 2).coverage(true, 3.5f, 5.5f), 0);
  EXPECT_EQ(VerticalEdgeTile(10, 2).coverage(false, 3.5f, 5.5f), 1);
  EXPECT_EQ(VerticalEdgeTile(10, 0).coverage(false, 3.5f, 5.5f), 0);
}

TEST(PathShadingTest, AVerticalEdgeCoversThePixelsRightOfItByTheirShare) {
  // Without a backdrop the pixels right of the line are inside.
  const VerticalEdgeTile edge(10.25f, 0);
  EXPECT_EQ(edge.coverage(false, 12.5f, 4.5f), 1);
  EXPECT_EQ(edge.coverage(false, 10.5f, 4.5f), 0.75f);
}

}  // namespace
}  // namespace brix_windows::shaders

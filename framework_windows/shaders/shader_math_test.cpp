#include "framework_windows/shaders/shader_math.h"

#include <array>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "framework_windows/shaders/gpu_params.h"
#include "host/gpu/program.h"

namespace brix_windows::shaders {
namespace {

brix::SceneBounds box(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

TEST(ShaderMathTest, HslConvertsByTheSectorOfTheHue) {
  struct Case {
    brix::Hsla in;
    Rgba out;
  } cases[] = {
      {{0, 1, 0.5f, 1}, {1, 0, 0, 1}},
      {{1.0f / 3.0f, 1, 0.5f, 0.5f}, {0, 1, 0, 0.5f}},
      {{2.0f / 3.0f, 1, 0.5f, 1}, {0, 0, 1, 1}},
      {{0.5f, 1, 0.25f, 1}, {0, 0.5f, 0.5f, 1}},
      {{0.9f, 0, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
      {{0, 0, 1, 1}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    Rgba rgb = hsla_to_rgba(c.in);
    EXPECT_NEAR(rgb.r, c.out.r, 1e-6f) << c.in.h;
    EXPECT_NEAR(rgb.g, c.out.g, 1e-6f) << c.in.h;
    EXPECT_NEAR(rgb.b, c.out.b, 1e-6f) << c.in.h;
    EXPECT_EQ(rgb.a, c.out.a);
  }
}

TEST(ShaderMathTest, OklabRoundTripsAndPutsWhiteOnTheLightAxis) {
  Rgba white = rgb_to_oklab({1, 1, 1, 0.25f});
  EXPECT_NEAR(white.r, 1.0f, 1e-3f);
  EXPECT_NEAR(white.g, 0.0f, 1e-3f);
  EXPECT_NEAR(white.b, 0.0f, 1e-3f);
  EXPECT_EQ(white.a, 0.25f);
  for (Rgba c : {Rgba{0.2f, 0.4f, 0.9f, 1}, Rgba{0.9f, 0.8f, 0.1f, 1}, Rgba{0.5f, 0.5f, 0.5f, 1}}) {
    Rgba back = oklab_to_rgb(rgb_to_oklab(c));
    EXPECT_NEAR(back.r, c.r, 2e-3f);
    EXPECT_NEAR(back.g, c.g, 2e-3f);
    EXPECT_NEAR(back.b, c.b, 2e-3f);
  }
}

TEST(ShaderMathTest, Erf7FollowsTheErrorFunction) {
  EXPECT_EQ(erf7(0), 0);
  for (float x : {0.1f, 0.5f, 1.0f, 1.5f, 2.5f}) {
    EXPECT_NEAR(erf7(x), std::erf(x), 2e-3f) << x;
    EXPECT_EQ(erf7(-x), -erf7(x));
  }
  // Clamped at 10, so infinities give a finite value.
  EXPECT_EQ(erf7(INFINITY), erf7(10));
  EXPECT_NEAR(erf7(10), 1.0f, 1e-6f);
}

TEST(ShaderMathTest, DitherSpreadsSixteenLevelsOverFourByFourPixels) {
  std::set<float> levels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      levels.insert(dither_offset(x, y));
      EXPECT_EQ(dither_offset(x, y), dither_offset(x + 4, y - 8));
    }
  }
  EXPECT_EQ(levels.size(), 16u);
  EXPECT_EQ(*levels.begin(), 0.5f / 8.0f - 1.0f);
  EXPECT_EQ(*levels.rbegin(), 15.5f / 8.0f - 1.0f);
  EXPECT_EQ(dither_offset(0, 0), 0.5f / 8.0f - 1.0f);  // v = 0
  EXPECT_EQ(dither_offset(1, 0), 8.5f / 8.0f - 1.0f);  // v = 8
}

TEST(ShaderMathTest, RoundedBoxDistanceTakesTheCornerOfTheQuadrant) {
  const brix::SceneBounds b = box(0, 0, 20, 10);
  const brix::Corners<float> radii{4, 0, 2, 0};
  EXPECT_EQ(rounded_box_distance(10, 5, b, radii), -5);  // centre: the nearer side
  // Top-right corner has no radius: the square corner's distance is max(q.x, q.y).
  EXPECT_EQ(rounded_box_distance(22, -1, b, radii), 2);
  // Top-left corner with radius 4: (-1, -1) lies sqrt(5² + 5²) - 4 from the rounded edge.
  EXPECT_NEAR(rounded_box_distance(-1, -1, b, radii), std::sqrt(50.0f) - 4, 1e-5f);
  EXPECT_NEAR(rounded_box_distance(0.5f, 0.5f, b, radii), std::sqrt(2 * 3.5f * 3.5f) - 4, 1e-5f);
  EXPECT_EQ(edge_coverage(-0.5f), 1);
  EXPECT_EQ(edge_coverage(0), 0.5f);
  EXPECT_EQ(edge_coverage(NAN), 0);
}

brix::Background gradient(float angle, float p0, float p1, uint32_t color_space = 0) {
  brix::Background g;
  g.tag = brix::BackgroundTag::LinearGradient;
  g.color_space = color_space;
  g.gradient_angle_or_pattern_height = angle;
  g.colors[0] = {{0, 1, 0.5f, 1}, p0};            // red
  g.colors[1] = {{2.0f / 3.0f, 1, 0.5f, 1}, p1};  // blue
  return g;
}

TEST(ShaderMathTest, GradientWithBothStopsAtTheMiddleSwitchesAtTheCentreLine) {
  const brix::Background g = gradient(90, 0.5f, 0.5f);
  const FillStops stops = fill_stops(g);
  const brix::SceneBounds b = box(0, 0, 40, 20);
  Rgba left = BoxFill(g, b).at(stops, 19.5f, 10.5f);
  Rgba right = BoxFill(g, b).at(stops, 20.5f, 10.5f);
  EXPECT_GT(left.r, 0.99f);
  EXPECT_LT(left.b, 0.01f);
  EXPECT_LT(right.r, 0.01f);
  EXPECT_GT(right.b, 0.99f);
}

TEST(ShaderMathTest, GradientRunsAlongItsAngleAndIsDithered) {
  const brix::Background g = gradient(180, 0, 1);  // top to bottom
  const FillStops stops = fill_stops(g);
  const brix::SceneBounds b = box(0, 0, 10, 100);
  Rgba top = BoxFill(g, b).at(stops, 5.5f, 0.5f);
  Rgba middle = BoxFill(g, b).at(stops, 4.5f, 50.5f);
  // t = 0.5 + (y - 50) / 100 at this pixel; the dither of pixel (4, 50) is 2.5 / 8 - 1.
  const float d = dither_offset(4, 50);
  EXPECT_NEAR(middle.r, 1 - 0.505f + d / 255, 1e-5f);
  EXPECT_NEAR(middle.b, 0.505f + d / 255, 1e-5f);
  EXPECT_NEAR(middle.a, 1 + d * 1.5f / 255, 1e-6f);
  EXPECT_GT(top.r, 0.99f);
  // Oklab: the middle of red to blue keeps more of both than the plain mix of the channels.
  const brix::Background lab = gradient(180, 0, 1, 1);
  Rgba lab_middle = BoxFill(lab, b).at(fill_stops(lab), 4.5f, 50.5f);
  EXPECT_GT(lab_middle.r, middle.r + 0.03f);
  EXPECT_GT(lab_middle.b, middle.b + 0.03f);
}

TEST(ShaderMathTest, CheckerboardColoursOddCells) {
  brix::Background g;
  g.tag = brix::BackgroundTag::Checkerboard;
  g.solid = {0, 1, 0.5f, 0.75f};
  g.gradient_angle_or_pattern_height = 8;
  const FillStops stops = fill_stops(g);
  const brix::SceneBounds b = box(4, 4, 32, 32);
  EXPECT_EQ(BoxFill(g, b).at(stops, 5, 5).a, 0);       // n = 0
  EXPECT_EQ(BoxFill(g, b).at(stops, 13, 5).a, 0.75f);  // n = 1
  EXPECT_EQ(BoxFill(g, b).at(stops, 13, 13).a, 0);     // n = 2
  EXPECT_EQ(BoxFill(g, b).at(stops, 1, 5).a, 0.75f);   // n = -1, left of the origin
}

TEST(ShaderMathTest, SlashPatternUnpacksStripeWidthAndGap) {
  brix::Background g;
  g.tag = brix::BackgroundTag::PatternSlash;
  g.solid = {0, 0, 0, 1};
  // Width and gap in 1/255 pixel, packed as width * 65535 + gap: 2 px stripes, 2 px gaps.
  g.gradient_angle_or_pattern_height = 510.0f * 65535.0f + 510.0f;
  const FillStops stops = fill_stops(g);
  const brix::SceneBounds b = box(0, 0, 40, 40);
  // On the stripe through the origin, then in the middle of the gap after it.
  EXPECT_EQ(BoxFill(g, b).at(stops, 0, 0).a, 1);
  EXPECT_EQ(BoxFill(g, b).at(stops, 1, 1).a, 0);
}

// Clip shapes on t15: rows of three RGBA32F texels.
struct ClipFixture {
  std::vector<std::array<float, 12>> rows;
  FastClipParams params{1, {}};
  host::gpu::StageResources resources;

  void bind() {
    resources.constants[fast_clip_params_slot] = {reinterpret_cast<const uint8_t*>(&params), sizeof params, 0};
    resources.textures[fast_clip_shapes_slot] = {reinterpret_cast<const uint8_t*>(rows.data()), 3,
                                                 uint32_t(rows.size()), 48, host::gpu::Format::rgba32_float};
  }
};

TEST(ShaderMathTest, ClipCoverageIsTheMinimumOverTheClips) {
  ClipFixture f;
  f.rows.push_back({0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0});
  f.rows.push_back({10, 10, 50, 50, 20, 0, 0, 0, 10, 0, 0, 0});  // elliptic top-left corner 20 x 10
  f.bind();
  EXPECT_EQ(clip_coverage(f.resources, 40, 40), 1);
  EXPECT_EQ(clip_coverage(f.resources, 60, 40), 0);
  EXPECT_EQ(clip_coverage(f.resources, 10, 30), 0.5f);  // on the left edge
  // Inside the box but outside the ellipse: the corner at (10.5, 10.5).
  EXPECT_EQ(clip_coverage(f.resources, 10.5f, 10.5f), 0);
  // On the ellipse's axis: the point (30, 10.5) lies half a pixel inside.
  EXPECT_NEAR(clip_coverage(f.resources, 30, 10.5f), 1, 1e-3f);
  f.params.fast_clip_enabled = 0;
  EXPECT_EQ(clip_coverage(f.resources, 60, 40), 1);
}

TEST(ShaderMathTest, AClipWithoutWidthClipsEverything) {
  ClipFixture f;
  f.rows.push_back({10, 0, 10, 100, 0, 0, 0, 0, 0, 0, 0, 0});
  f.bind();
  EXPECT_EQ(clip_coverage(f.resources, 10, 50), 0);
  EXPECT_EQ(clip_coverage(f.resources, 5, 50), 0);
}

}  // namespace
}  // namespace brix_windows::shaders

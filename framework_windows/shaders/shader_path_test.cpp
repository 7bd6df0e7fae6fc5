#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "framework/path_winding/path_winding.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/scene/primitives.h"
#include "framework/testing/circle_path.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/testing/shader_target.h"

// Paths cut into winding tiles by the path tiler and drawn by the path programs: the pixels
// they cover match the shapes' area.
namespace brix_windows::shaders {
namespace {

using testing::ShaderTarget;

// Circles of four cubics each, all in the same direction.
brix::VectorPathBuilder circles(std::initializer_list<float> radii, float cx, float cy, brix::FillRule rule) {
  brix::VectorPathBuilder b;
  b.style = brix::FillStyle{rule};
  for (float r : radii) brix::testing::add_circle(b, cx, cy, r);
  return b;
}

// Draws the path in opaque white on a transparent 64 x 64 target; the alpha bytes are the
// coverage.
std::vector<float> coverage(brix::VectorPathBuilder builder, bool even_odd, const std::string& name) {
  base::Result<brix::VectorPath> path = std::move(builder).build();
  EXPECT_TRUE(path.ok());
  const brix::PreparedPath prepared = brix::compute_path_winding(path.value(), 1.0f);
  ShaderTarget t(64, 64);
  std::vector<brix::PathPaint> paints(1);
  paints[0].bounds = prepared.paint_bounds();
  paints[0].content_mask.bounds = {{0, 0}, {64, 64}};
  paints[0].color.solid = {0, 0, 1, 1};
  paints[0].even_odd = even_odd ? 1 : 0;
  auto curves = t.records(prepared.curves);
  auto paint_records = t.records(paints);
  t.context->ps_set_shader_resources(path_curves_slot, {&curves, 1});
  t.context->vs_set_shader_resources(path_paints_slot, {&paint_records, 1});
  t.context->ps_set_shader_resources(path_paints_slot, {&paint_records, 1});
  t.draw(path_vertex, path_pixel, prepared.tiles);
  t.save_png(name);
  std::vector<uint8_t> pixels = t.pixels();
  std::vector<float> out;
  for (size_t i = 3; i < pixels.size(); i += 4) out.push_back(float(pixels[i]) / 255.0f);
  return out;
}

// The share of pixel (x, y) inside a circle, from its centre's distance to the circle.
float disc_share(int x, int y, float cx, float cy, float r) {
  const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
  return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

TEST(ShaderPathTest, ADiscCoversItsAreaWithSoftEdges) {
  std::vector<float> c = coverage(circles({20}, 32, 32, brix::FillRule::NonZero), false, "path_disc");
  float worst = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) worst = std::max(worst, std::fabs(c[y * 64 + x] - disc_share(x, y, 32, 32, 20)));
  }
  EXPECT_LE(worst, 0.2f);
  EXPECT_EQ(c[32 * 64 + 32], 1.0f);
  EXPECT_EQ(c[32 * 64 + 5], 0.0f);
}

TEST(ShaderPathTest, TwoCirclesMakeARingWithEvenOddAndADiscWithNonZero) {
  std::vector<float> ring = coverage(circles({24, 12}, 32, 32, brix::FillRule::EvenOdd), true, "path_ring");
  std::vector<float> disc = coverage(circles({24, 12}, 32, 32, brix::FillRule::NonZero), false, "path_two_discs");
  EXPECT_EQ(ring[32 * 64 + 32], 0.0f);  // the hole
  EXPECT_EQ(ring[32 * 64 + 14], 1.0f);  // between the circles
  EXPECT_EQ(disc[32 * 64 + 32], 1.0f);
  EXPECT_EQ(disc[32 * 64 + 14], 1.0f);
  float worst = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float expected = disc_share(x, y, 32, 32, 24) - disc_share(x, y, 32, 32, 12);
      worst = std::max(worst, std::fabs(ring[y * 64 + x] - expected));
    }
  }
  EXPECT_LE(worst, 0.2f);
}

}  // namespace
}  // namespace brix_windows::shaders

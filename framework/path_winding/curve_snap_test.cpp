#include "framework/path_winding/curve_snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brix {
namespace {

float grid(float v) { return std::nearbyint(v * 256) / 256; }

TEST(CurveSnapTest, CoordinatesGoToTheNearest256thWithTiesToEven) {
  struct Case {
    float v;
    float snapped;
  };
  const Case cases[] = {
      {0.5f / 256, 0},               // a tie goes to the even neighbour
      {1.5f / 256, 2.0f / 256},      // and so does this one
      {-2.5f / 256, -2.0f / 256},    // on both sides of zero
      {0.1f, grid(0.1f)},            // the nearest multiple
      {20000.3f, 20000.3f},          // |256 v| at 2^22 or beyond stays
      {-16383.9f, grid(-16383.9f)},  // just inside the limit
  };
  for (const Case& c : cases) EXPECT_EQ(snap_to_256th(c.v), c.snapped) << c.v;
  EXPECT_TRUE(std::isnan(snap_to_256th(std::numeric_limits<float>::quiet_NaN())));
}

TEST(CurveSnapTest, ALineSnapsItsEndsAndTakesTheirDifference) {
  PathCurve line{{0.1f, 0.1f}, {10.3f, 4.7f}, {0, -0.0f}, {10.2f, 4.6f}, -1, 0};
  PathCurve snapped = snap_segment_to_256th(line);
  EXPECT_EQ(snapped.p0.x, grid(0.1f));
  EXPECT_EQ(snapped.p0.y, grid(0.1f));
  EXPECT_EQ(snapped.p1.x, grid(10.3f));
  EXPECT_EQ(snapped.p1.y, grid(4.7f));
  EXPECT_EQ(snapped.b.x, grid(10.3f) - grid(0.1f));
  EXPECT_EQ(snapped.b.y, grid(4.7f) - grid(0.1f));
  // The coefficient of t² is kept as it came, a negative zero included.
  EXPECT_EQ(snapped.a.x, 0);
  EXPECT_TRUE(std::signbit(snapped.a.y));
  EXPECT_EQ(snapped.sign, -1);
  EXPECT_EQ(snapped.pad, 0u);
}

TEST(CurveSnapTest, AQuadraticSnapsItsControlPointAndRecomputesItsCoefficients) {
  struct Case {
    const char* name;
    Point<float> p0, control, p1;
  };
  const Case cases[] = {
      {"control off the grid", {0.3f, 0.2f}, {1.001f, 2}, {2.1f, 4.05f}},
      {"control on the grid", {0.3f, 0.2f}, {1.25f, 2.5f}, {2.1f, 4.05f}},
  };
  for (const Case& c : cases) {
    PathCurve curve{c.p0,
                    c.p1,
                    {c.p0.x - 2 * c.control.x + c.p1.x, c.p0.y - 2 * c.control.y + c.p1.y},
                    {2 * (c.control.x - c.p0.x), 2 * (c.control.y - c.p0.y)},
                    1,
                    0};
    PathCurve snapped = snap_segment_to_256th(curve);
    Point<float> p0{grid(c.p0.x), grid(c.p0.y)}, p1{grid(c.p1.x), grid(c.p1.y)};
    Point<float> control{snap_to_256th(curve.p0.x + curve.b.x / 2), snap_to_256th(curve.p0.y + curve.b.y / 2)};
    EXPECT_EQ(snapped.p0, p0) << c.name;
    EXPECT_EQ(snapped.p1, p1) << c.name;
    EXPECT_EQ(snapped.a.x, p0.x + p1.x - 2 * control.x) << c.name;
    EXPECT_EQ(snapped.a.y, p0.y + p1.y - 2 * control.y) << c.name;
    EXPECT_EQ(snapped.b.x, 2 * (control.x - p0.x)) << c.name;
    EXPECT_EQ(snapped.b.y, 2 * (control.y - p0.y)) << c.name;
  }
}

}  // namespace
}  // namespace brix

#include "framework/path_winding/curve_snap.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

TEST(CurveSnapTest, LinesSnapTheirEndsWithTiesToEven) {
  // 0.5/256 is a tie: it goes to 0; 1.5/256 goes to 2/256.
  PathCurve line{{0.5f / 256, 1.5f / 256}, {10.3f, 20}, {0, 0}, {10.3f, 20}, -1, 0};
  PathCurve snapped = snap_rect_to_256th(line);
  EXPECT_EQ(snapped.p0.x, 0);
  EXPECT_EQ(snapped.p0.y, 2.0f / 256);
  EXPECT_EQ(snapped.p1.x, std::nearbyint(10.3f * 256) / 256);
  EXPECT_EQ(snapped.b.x, snapped.p1.x - snapped.p0.x);
  EXPECT_EQ(snapped.a.x, 0);
  EXPECT_EQ(snapped.sign, -1);
  // Beyond 2^22 / 256 pixels nothing moves.
  PathCurve far{{20000.3f, 0}, {20000.3f, 5}, {0, 0}, {0, 5}, 1, 0};
  EXPECT_EQ(snap_rect_to_256th(far).p0.x, 20000.3f);
}

TEST(CurveSnapTest, QuadraticsSnapTheirControlPoint) {
  // p0 (0, 0), control (1.001, 2), p1 (2, 4): b = 2(c - p0), a = p0 - 2c + p1.
  PathCurve quadratic{{0, 0}, {2, 4}, {2 - 2 * 1.001f, 0}, {2 * 1.001f, 4}, 1, 0};
  PathCurve snapped = snap_rect_to_256th(quadratic);
  float c = std::nearbyint(1.001f * 256) / 256;
  EXPECT_EQ(snapped.b.x, 2 * c);
  EXPECT_EQ(snapped.a.x, 2 - 2 * c);
  EXPECT_EQ(snapped.b.y, 4);
  EXPECT_EQ(snapped.a.y, 0);
}

}  // namespace
}  // namespace brix

#include "framework/path_winding/path_winding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/testing/log_capture.h"
#include "framework/path_winding/vector_path_builder.h"

namespace brix {
namespace {

constexpr float kHalo = 0.50390625f;
constexpr float kCurveHalo = 0.56640625f;

VectorPath square(float x0, float y0, float x1, float y1, FillRule rule = FillRule::NonZero) {
  VectorPathBuilder builder;
  builder.style = FillStyle{rule};
  builder.move_to({x0, y0}).line_to({x1, y0}).line_to({x1, y1}).line_to({x0, y1}).end();
  return std::move(builder).build().value();
}

std::vector<uint32_t> curve_indices(const VectorPath& path, const PreparedPath& prepared) {
  // Curves are unique here at scale 1, so each stored curve names its source by its ends.
  std::vector<uint32_t> out;
  for (const PathCurve& stored : prepared.curves) {
    for (uint32_t i = 0; i < path.curves->size(); ++i) {
      const PathCurve& c = (*path.curves)[i];
      if (c.p0 == stored.p0 && c.p1 == stored.p1 && c.sign == stored.sign) out.push_back(i);
    }
  }
  return out;
}

TEST(PathWindingTest, TenPixelSquareIsOneTile) {
  VectorPath path = square(0, 0, 10, 10);
  PreparedPath prepared = compute_path_winding(path, 1);
  ASSERT_EQ(prepared.tiles.size(), 1u);
  const PathTile& tile = prepared.tiles[0];
  EXPECT_EQ(tile.paint, 0u);
  EXPECT_EQ(tile.curve_start, 0u);
  EXPECT_EQ(tile.curve_count, 4u);
  EXPECT_EQ(tile.backdrop, 0);
  EXPECT_EQ(tile.top_left, (Point<float>{-kHalo, -kHalo}));
  EXPECT_EQ(tile.bottom_right, (Point<float>{10 + kHalo, 10 + kHalo}));
  EXPECT_EQ(tile.reference, (Point<float>{-1, -1}));
  EXPECT_EQ(tile.curves_top_left, (Point<float>{-kCurveHalo, -kCurveHalo}));
  EXPECT_EQ(tile.curves_bottom_right, (Point<float>{10 + kCurveHalo, 10 + kCurveHalo}));
  EXPECT_EQ(curve_indices(path, prepared), (std::vector<uint32_t>{0, 2, 3, 1}));
  EXPECT_EQ(prepared.bounds, (Bounds<float>{{0, 0}, {10, 10}}));
  EXPECT_EQ(prepared.paint_bounds(), (Bounds<float>{{-kHalo, -kHalo}, {11.0078125f, 11.0078125f}}));
}

TEST(PathWindingTest, SquareAtScaleTwoTakesOneTileOfThirtyTwo) {
  PreparedPath prepared = compute_path_winding(square(0, 0, 10, 10), 2);
  ASSERT_EQ(prepared.tiles.size(), 1u);
  // Grid origin (−1, −1); a tile of 32 reaches 31.
  EXPECT_EQ(prepared.tiles[0].reference, (Point<float>{-1, -1}));
  EXPECT_EQ(prepared.tiles[0].bottom_right, (Point<float>{20 + kHalo, 20 + kHalo}));
  EXPECT_EQ(prepared.bounds, (Bounds<float>{{0, 0}, {20, 20}}));
}

TEST(PathWindingTest, HundredPixelSquareMergesRunsAcrossAndDown) {
  VectorPath path = square(0, 0, 100, 100);
  PreparedPath prepared = compute_path_winding(path, 1);
  ASSERT_EQ(prepared.tiles.size(), 9u);
  struct Expected {
    uint32_t curve_count;
    int32_t backdrop;
    Point<float> top_left;
    Point<float> bottom_right;
  };
  const Expected expected[] = {
      {2, 0, {-kHalo, -kHalo}, {31, 31}},      // top-left corner
      {1, 0, {31, -kHalo}, {95, 31}},          // top edge, columns 1 and 2
      {2, 0, {95, -kHalo}, {100 + kHalo, 31}}, // top-right corner
      {1, 0, {-kHalo, 31}, {31, 95}},          // left edge, rows 1 and 2
      {0, -1, {31, 31}, {95, 95}},             // solid interior
      {1, -1, {95, 31}, {100 + kHalo, 95}},    // right edge
      {2, 0, {-kHalo, 95}, {31, 100 + kHalo}}, // bottom row
      {1, -1, {31, 95}, {95, 100 + kHalo}},
      {2, -1, {95, 95}, {100 + kHalo, 100 + kHalo}},
  };
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(prepared.tiles[i].curve_count, expected[i].curve_count);
    EXPECT_EQ(prepared.tiles[i].backdrop, expected[i].backdrop);
    EXPECT_EQ(prepared.tiles[i].top_left, expected[i].top_left);
    EXPECT_EQ(prepared.tiles[i].bottom_right, expected[i].bottom_right);
  }
  EXPECT_EQ(prepared.tiles[4].curves_top_left, (Point<float>{INFINITY, INFINITY}));
  EXPECT_EQ(prepared.tiles[4].curves_bottom_right, (Point<float>{-INFINITY, -INFINITY}));
  EXPECT_EQ(prepared.tiles[3].reference, (Point<float>{-1, 31}));
  EXPECT_EQ(curve_indices(path, prepared), (std::vector<uint32_t>{0, 3, 0, 0, 1, 3, 1, 2, 3, 2, 2, 1}));
}

// The winding number at a point as the tiles give it: the run's backdrop plus its curves
// that cross the point's row on the left.
std::optional<int32_t> winding_at(const PreparedPath& prepared, float x, float y) {
  for (const PathTile& tile : prepared.tiles) {
    if (x < tile.top_left.x || x >= tile.bottom_right.x || y < tile.top_left.y || y >= tile.bottom_right.y) continue;
    int32_t winding = tile.backdrop;
    for (uint32_t i = tile.curve_start; i < tile.curve_start + tile.curve_count; ++i) {
      const PathCurve& c = prepared.curves[i];
      if (c.p0.y <= y && y < c.p1.y && std::fmin(c.p0.x, c.p1.x) < x) winding += c.sign >= 0 ? 1 : -1;
    }
    return winding;
  }
  return std::nullopt;
}

TEST(PathWindingTest, NestedSquaresFollowTheFillRule) {
  struct Case {
    FillRule rule;
    bool inner_filled;
  };
  for (Case c : {Case{FillRule::NonZero, true}, Case{FillRule::EvenOdd, false}}) {
    VectorPathBuilder builder;
    builder.style = FillStyle{c.rule};
    builder.move_to({0, 0}).line_to({100, 0}).line_to({100, 100}).line_to({0, 100}).close();
    builder.move_to({30, 30}).line_to({70, 30}).line_to({70, 70}).line_to({30, 70}).close();
    VectorPath path = std::move(builder).build().value();
    PreparedPath prepared = compute_path_winding(path, 1);
    std::optional<int32_t> inner = winding_at(prepared, 50, 50);
    std::optional<int32_t> ring = winding_at(prepared, 10, 50);
    ASSERT_TRUE(ring && *ring != 0);
    bool inside = inner && (c.rule == FillRule::EvenOdd ? (*inner & 1) != 0 : *inner != 0);
    EXPECT_EQ(inside, c.inner_filled);
  }
}

TEST(PathWindingTest, EmptyAndOverflowingPathsGiveTheEmptyResult) {
  PreparedPath empty = compute_path_winding(VectorPath{}, 1);
  EXPECT_TRUE(empty.tiles.empty() && empty.curves.empty());
  EXPECT_EQ(empty.bounds, (Bounds<float>{}));
  EXPECT_EQ(empty.paint_bounds(), (Bounds<float>{}));

  testing::LogCapture& capture = testing::LogCapture::installed();
  capture.take();
  PreparedPath huge = compute_path_winding(square(-3e38f, -3e38f, 3e38f, 3e38f), 2);
  EXPECT_TRUE(huge.tiles.empty() && huge.curves.empty());
  std::vector<testing::LogCapture::Line> lines = capture.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Warn);
  EXPECT_EQ(lines[0].target, "brix::path_winding");
  EXPECT_EQ(lines[0].message, "path spanning Point { x: -inf, y: -inf } to Point { x: inf, y: inf } device pixels overflows; skipping");
}

TEST(PathWindingTest, ClipSpanCoversTheCurveBetweenTwoHeights) {
  // A line from (0, 0) down to (10, 20): between y 5 and 10 it runs from x 2.5 to 5.
  PathCurve line{{0, 0}, {10, 20}, {0, 0}, {10, 20}, 1, 0};
  ClipSpan span = path_winding_clip_span(line, 5, 10);
  EXPECT_EQ(span.x_min, 2.5f);
  EXPECT_EQ(span.x_max, 5);
  // Heights beyond its ends clamp to them.
  span = path_winding_clip_span(line, -10, 50);
  EXPECT_EQ(span.x_min, 0);
  EXPECT_EQ(span.x_max, 10);
  // A quadratic (0, 0), control (0, 10), (10, 10): x = t², y = 20t − 10t²... reaches y 7.5 at t = 0.5.
  PathCurve quadratic{{0, 0}, {10, 10}, {10, -10}, {0, 20}, 1, 0};
  span = path_winding_clip_span(quadratic, 0, 7.5f);
  EXPECT_EQ(span.x_min, 0);
  EXPECT_FLOAT_EQ(span.x_max, 2.5f);
}

TEST(PathWindingTest, TranslatePreparedKeepsTheRunsThatMeetTheMask) {
  Rc<PreparedPath> prepared = make_rc<PreparedPath>(compute_path_winding(square(0, 0, 100, 100), 1));
  const PreparedPath* original = prepared.get();
  Rc<PreparedPath> same = path_winding::translate_prepared(prepared, {{-10, -10}, {200, 200}});
  EXPECT_EQ(same.get(), original);

  Rc<PreparedPath> none = path_winding::translate_prepared(prepared, {{500, 500}, {10, 10}});
  EXPECT_NE(none.get(), original);
  EXPECT_TRUE(none->tiles.empty());
  EXPECT_EQ(none->curves.size(), original->curves.size());
  EXPECT_EQ(none->bounds, original->bounds);

  // A mask over the interior keeps the tiles it strictly overlaps: a mask ending at x 31
  // touches, but does not meet, the runs that start there.
  Rc<PreparedPath> left = path_winding::translate_prepared(prepared, {{0, 40}, {31, 10}});
  ASSERT_EQ(left->tiles.size(), 1u);
  EXPECT_EQ(left->tiles[0].top_left, (Point<float>{-kHalo, 31}));
}

TEST(PathWindingTest, TranslatePointsMovesPositionsOnly) {
  PreparedPath prepared = compute_path_winding(square(0, 0, 10, 10), 1);
  PreparedPath moved = PathWinding::translate_points(prepared, 6, -2);
  ASSERT_EQ(moved.tiles.size(), prepared.tiles.size());
  EXPECT_EQ(moved.tiles[0].top_left, (Point<float>{6 - kHalo, -2 - kHalo}));
  EXPECT_EQ(moved.tiles[0].reference, (Point<float>{5, -3}));
  EXPECT_EQ(moved.tiles[0].curves_bottom_right, (Point<float>{16 + kCurveHalo, 8 + kCurveHalo}));
  EXPECT_EQ(moved.tiles[0].backdrop, prepared.tiles[0].backdrop);
  EXPECT_EQ(moved.curves[1].p0, (Point<float>{prepared.curves[1].p0.x + 6, prepared.curves[1].p0.y - 2}));
  EXPECT_EQ(moved.curves[1].b, prepared.curves[1].b);
  EXPECT_EQ(moved.bounds, (Bounds<float>{{6, -2}, {10, 10}}));
}

}  // namespace
}  // namespace brix

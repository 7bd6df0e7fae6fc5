#include "framework/path_winding/vector_path_builder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "framework/path_winding/path_curve_builder.h"

namespace brix {
namespace {

PathCurve line(Point<float> p0, Point<float> p1, float sign) {
  return {p0, p1, {0, 0}, {p1.x - p0.x, p1.y - p0.y}, sign, 0};
}

bool same_curve(const PathCurve& a, const PathCurve& b) {
  return a.p0 == b.p0 && a.p1 == b.p1 && a.a == b.a && a.b == b.b && a.sign == b.sign && a.pad == b.pad;
}

TEST(PathCurveBuilderTest, LinesKeepTheirDirectionInTheSign) {
  PathCurveBuilder builder;
  builder.begin(5, 5);
  builder.line_to(10, 5);
  builder.line_to(10, 10);
  builder.end();
  std::vector<PathCurve> curves = std::move(builder).finish().value();
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_TRUE(same_curve(curves[0], line({5, 5}, {10, 5}, 1)));
  EXPECT_TRUE(same_curve(curves[1], line({10, 5}, {10, 10}, 1)));
  EXPECT_TRUE(same_curve(curves[2], line({5, 5}, {10, 10}, -1)));
}

TEST(PathCurveBuilderTest, DegenerateInputAddsNothing) {
  PathCurveBuilder begin_only;
  begin_only.begin(5, 5);
  EXPECT_TRUE(std::move(begin_only).finish().value().empty());

  PathCurveBuilder zero_lengths;
  zero_lengths.begin(3, 4);
  zero_lengths.line_to(3, 4);
  zero_lengths.quad_to({3, 4}, {3, 4});
  zero_lengths.end();
  EXPECT_TRUE(std::move(zero_lengths).finish().value().empty());
}

TEST(PathCurveBuilderTest, ASecondBeginClosesTheFirstSubpath) {
  PathCurveBuilder builder;
  builder.begin(0, 0);
  builder.line_to(10, 0);
  builder.line_to(10, 10);
  builder.begin(20, 20);
  builder.line_to(30, 20);
  std::vector<PathCurve> curves = std::move(builder).finish().value();
  ASSERT_EQ(curves.size(), 5u);
  EXPECT_TRUE(same_curve(curves[2], line({0, 0}, {10, 10}, -1)));
  // finish() closes the last one too; a level line keeps its travel order.
  EXPECT_TRUE(same_curve(curves[4], line({30, 20}, {20, 20}, 1)));
}

TEST(PathCurveBuilderTest, QuadraticsSplitAtTheirExtrema) {
  struct Case {
    const char* name;
    Point<float> control;
    Point<float> to;
    size_t pieces;
  };
  const Case cases[] = {
      {"control outside the box in x and y", {20, -10}, {10, 10}, 3},
      {"both extrema at one parameter", {10, 10}, {0, 0}, 2},
      {"control inside the box", {3, 4}, {10, 10}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathCurveBuilder builder;
    builder.split_quadratic({0, 0}, c.control, c.to);
    std::vector<PathCurve> curves = std::move(builder).finish().value();
    ASSERT_EQ(curves.size(), c.pieces);
    for (const PathCurve& curve : curves) {
      EXPECT_LE(curve.p0.y, curve.p1.y);
      // Monotonic: the control point lies in the box of the ends.
      Point<float> k{curve.p0.x + curve.b.x / 2, curve.p0.y + curve.b.y / 2};
      EXPECT_GE(k.x, std::fmin(curve.p0.x, curve.p1.x) - 1e-5f);
      EXPECT_LE(k.x, std::fmax(curve.p0.x, curve.p1.x) + 1e-5f);
      EXPECT_GE(k.y, curve.p0.y - 1e-5f);
      EXPECT_LE(k.y, curve.p1.y + 1e-5f);
    }
  }
}

TEST(PathCurveBuilderTest, CubicsBecomeQuadraticsWithinTheTolerance) {
  PathCurveBuilder builder;
  builder.begin(0, 0);
  builder.cubic_to({0, 100}, {100, 100}, {100, 0});
  std::vector<PathCurve> curves = std::move(builder).finish().value();
  // |p0 − 3c1 + 3c2 − p3|² = 300² → n = ceil((90000 / 27)^(1/6)) = 4 quadratics, each split
  // once at its y extremum at most, plus the closing line.
  ASSERT_GE(curves.size(), 5u);
  auto cubic = [](float t) {
    float u = 1 - t;
    return Point<float>{3 * u * t * t * 100 + t * t * t * 100, 3 * u * u * t * 100 + 3 * u * t * t * 100};
  };
  for (const PathCurve& curve : curves) {
    if (curve.a == Point<float>{0, 0}) continue;
    for (float s = 0; s <= 1; s += 0.125f) {
      Point<float> p{curve.p0.x + curve.b.x * s + curve.a.x * s * s, curve.p0.y + curve.b.y * s + curve.a.y * s * s};
      float nearest = INFINITY;
      for (float t = 0; t <= 1; t += 1.0f / 4096) {
        Point<float> q = cubic(t);
        nearest = std::fmin(nearest, std::hypot(p.x - q.x, p.y - q.y));
      }
      EXPECT_LE(nearest, 0.25f);
    }
  }
}

TEST(PathCurveBuilderTest, ANonFinitePointSpoilsThePath) {
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    PathCurveBuilder builder;
    builder.begin(0, 0);
    builder.line_to(10, 0);
    builder.quad_to({bad, 0}, {5, 5});
    builder.line_to(20, 20);
    auto result = std::move(builder).finish();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().to_string(), "path has a non-finite point");
  }
}

std::vector<uint32_t> words(std::initializer_list<float> values) {
  std::vector<uint32_t> out;
  for (float v : values) out.push_back(std::bit_cast<uint32_t>(v));
  return out;
}

TEST(VectorPathBuilderTest, KeyListsCommandsThenStyle) {
  VectorPathBuilder builder;
  builder.move_to({5, 5}).line_to({10, 5}).line_to({10, 10}).end();
  std::vector<uint32_t> expected = {0};
  for (auto part : {words({5, 5}), std::vector<uint32_t>{1}, words({10, 5}), std::vector<uint32_t>{1},
                    words({10, 10}), std::vector<uint32_t>{4, 0xFFFFFFFF, 1, 1}}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(vector_path_key(builder.path, FillStyle{FillRule::NonZero}, std::nullopt), expected);

  std::vector<uint32_t> stroked =
      vector_path_key(builder.path, StrokeStyle{2, 4, StrokeJoin::Round, StrokeCap::Square}, std::vector<float>{3, 1});
  std::vector<uint32_t> tail(stroked.end() - 8, stroked.end());
  EXPECT_EQ(tail, (std::vector<uint32_t>{0, std::bit_cast<uint32_t>(2.0f), 1, 2, std::bit_cast<uint32_t>(4.0f),
                                         0xFFFFFFFD, std::bit_cast<uint32_t>(3.0f), std::bit_cast<uint32_t>(1.0f)}));
}

VectorPathBuilder triangle() {
  VectorPathBuilder builder;
  builder.move_to({0, 0}).line_to({40, 0}).line_to({20, 30}).close();
  return builder;
}

TEST(VectorPathBuilderTest, RebuildingTheSameDescriptionSharesTheCurves) {
  VectorPath first = triangle().build().value();
  VectorPath second = triangle().build().value();
  EXPECT_EQ(first.curves.get(), second.curves.get());
  EXPECT_EQ(first.fill, 0);

  VectorPathBuilder even_odd = triangle();
  even_odd.style = FillStyle{FillRule::EvenOdd};
  VectorPath third = std::move(even_odd).build().value();
  EXPECT_NE(third.curves.get(), first.curves.get());
  EXPECT_EQ(third.fill, 1);

  VectorPathBuilder moved = triangle();
  moved.transform = PathTransform{1, 0, 0, 1, 0.5f, 0};
  VectorPath fourth = std::move(moved).build().value();
  EXPECT_NE(fourth.curves.get(), first.curves.get());
  EXPECT_EQ((*fourth.curves)[0].p0.x, 0.5f);

  VectorPathBuilder identity = triangle();
  identity.transform = PathTransform{1, 0, 0, 1, 0, 0};
  EXPECT_EQ(std::move(identity).build().value().curves.get(), first.curves.get());
}

TEST(VectorPathBuilderTest, FailuresAreNotCached) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    VectorPathBuilder builder;
    builder.move_to({0, 0}).line_to({NAN, 3}).line_to({5, 5}).close();
    auto result = std::move(builder).build();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().to_string(), "path has a non-finite point");
  }
  VectorPathBuilder stroke;
  stroke.style = StrokeStyle{};
  stroke.move_to({0, 0}).line_to({INFINITY, 3}).end();
  EXPECT_FALSE(std::move(stroke).build().ok());
}

TEST(VectorPathBuilderTest, StrokesWithNothingToOutlineAreEmpty) {
  struct Case {
    const char* name;
    float width;
    bool with_segment;
  };
  for (Case c : {Case{"zero width", 0, true}, Case{"NaN width", NAN, true}, Case{"negative width", -2, true},
                 Case{"no segment", 2, false}}) {
    SCOPED_TRACE(c.name);
    VectorPathBuilder builder;
    builder.style = StrokeStyle{c.width};
    builder.move_to({1, 1});
    if (c.with_segment) builder.line_to({9, 1});
    builder.end();
    VectorPath path = std::move(builder).build().value();
    EXPECT_EQ(path.curve_count(), 0u);
    EXPECT_EQ(path.fill, 0);
  }
}

TEST(VectorPathBuilderTest, UnusableDashArraysStrokeWithoutDashes) {
  auto stroke = [](std::optional<std::vector<float>> dashes) {
    VectorPathBuilder builder;
    builder.style = StrokeStyle{2};
    builder.dash_array = std::move(dashes);
    builder.move_to({0, 0}).line_to({100, 0}).end();
    return std::move(builder).build().value();
  };
  size_t plain = stroke(std::nullopt).curve_count();
  ASSERT_GT(plain, 0u);
  EXPECT_GT(stroke(std::vector<float>{10, 5}).curve_count(), plain);
  for (const std::vector<float>& bad :
       {std::vector<float>{10, 5, 3}, std::vector<float>{10, -5}, std::vector<float>{0, 0}, std::vector<float>{4}}) {
    EXPECT_EQ(stroke(bad).curve_count(), plain);
  }
}

}  // namespace
}  // namespace brix

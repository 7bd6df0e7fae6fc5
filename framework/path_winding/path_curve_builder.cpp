#include "framework/path_winding/path_curve_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace brix {
namespace {

constexpr float kCubicTolerance = 0.25f;

bool finite(Point<float> p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Point<float> operator+(Point<float> a, Point<float> b) { return {a.x + b.x, a.y + b.y}; }
Point<float> operator-(Point<float> a, Point<float> b) { return {a.x - b.x, a.y - b.y}; }
Point<float> operator*(float k, Point<float> p) { return {k * p.x, k * p.y}; }

// The parameter of a quadratic coordinate's extremum, when it lies strictly inside (0, 1).
std::optional<float> extremum(float q0, float c, float q2) {
  float denominator = q0 - 2 * c + q2;
  if (denominator == 0) return std::nullopt;
  float t = (q0 - c) / denominator;
  if (t > 0 && t < 1) return t;
  return std::nullopt;
}

Point<float> quadratic_at(Point<float> q0, Point<float> c, Point<float> q2, float t) {
  float u = 1 - t;
  return (u * u) * q0 + (2 * t * u) * c + (t * t) * q2;
}

// How many quadratics approximate the cubic within the tolerance.
int quadratic_count(Point<float> p0, Point<float> c1, Point<float> c2, Point<float> p3) {
  Point<float> d = p0 - 3 * c1 + 3 * c2 - p3;
  double error = (static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y) /
                 (432.0 * kCubicTolerance * kCubicTolerance);
  double n = std::ceil(std::pow(error, 1.0 / 6.0));
  // A cubic never needs more quadratics than this at the tolerance unless its control points
  // lie beyond any drawable size; the cap keeps such a path from exhausting memory.
  return static_cast<int>(std::clamp(n, 1.0, 65536.0));
}

// A piece travelled from `from` to `to`, stored top end first with the direction in its sign:
// upward pieces are swapped and get -1, level and downward ones keep their order and get +1.
PathCurve oriented(Point<float> from, Point<float> to) {
  PathCurve curve;
  bool upward = from.y > to.y;
  curve.p0 = upward ? to : from;
  curve.p1 = upward ? from : to;
  curve.sign = upward ? -1 : 1;
  return curve;
}

}  // namespace

bool PathCurveBuilder::check_finite(std::initializer_list<float> values) {
  for (float v : values) {
    if (!std::isfinite(v)) non_finite_ = true;
  }
  return !non_finite_;
}

void PathCurveBuilder::add_line(Point<float> from, Point<float> to) {
  PathCurve curve = oriented(from, to);
  curve.a = {0, 0};
  curve.b = curve.p1 - curve.p0;
  curves_.push_back(curve);
}

void PathCurveBuilder::begin(float x, float y) {
  if (!check_finite({x, y})) return;
  if (finite(start_) && start_ != current_) add_line(current_, start_);
  start_ = current_ = {x, y};
}

void PathCurveBuilder::line_to(float x, float y) {
  if (!check_finite({x, y})) return;
  Point<float> to{x, y};
  if (to != current_) add_line(current_, to);
  current_ = to;
}

void PathCurveBuilder::quad_to(Point<float> control, Point<float> to) {
  if (!check_finite({control.x, control.y, to.x, to.y})) return;
  if (control == current_ && to == current_) return;
  split_quadratic(current_, control, to);
  current_ = to;
}

void PathCurveBuilder::cubic_to(Point<float> c1, Point<float> c2, Point<float> to) {
  if (!check_finite({c1.x, c1.y, c2.x, c2.y, to.x, to.y})) return;
  Point<float> p0 = current_;
  int n = quadratic_count(p0, c1, c2, to);
  // Each step [t0, t1] is the sub-cubic with controls from the derivative at its ends; its
  // best single quadratic has the control (3·(k1 + k2) − s − e) / 4.
  auto at = [&](float t) {
    float u = 1 - t;
    return (u * u * u) * p0 + (3 * u * u * t) * c1 + (3 * u * t * t) * c2 + (t * t * t) * to;
  };
  auto derivative = [&](float t) {
    float u = 1 - t;
    return (3 * u * u) * (c1 - p0) + (6 * u * t) * (c2 - c1) + (3 * t * t) * (to - c2);
  };
  Point<float> start = p0;
  for (int i = 0; i < n; ++i) {
    float t0 = static_cast<float>(i) / static_cast<float>(n);
    float t1 = static_cast<float>(i + 1) / static_cast<float>(n);
    Point<float> end = i + 1 == n ? to : at(t1);
    float step = (t1 - t0) / 3;
    Point<float> k1 = start + step * derivative(t0);
    Point<float> k2 = end - step * derivative(t1);
    Point<float> control = 0.25f * (3 * (k1 + k2) - start - end);
    split_quadratic(start, control, end);
    start = end;
  }
  current_ = to;
}

void PathCurveBuilder::end() {
  if (non_finite_) return;
  if (current_ != start_) {
    add_line(current_, start_);
    current_ = start_;
  }
}

base::Result<std::vector<PathCurve>> PathCurveBuilder::finish() && {
  if (non_finite_) return base::Error("path has a non-finite point");
  if (finite(start_) && start_ != current_) add_line(current_, start_);
  return std::move(curves_);
}

void PathCurveBuilder::split_quadratic(Point<float> q0, Point<float> c, Point<float> q2) {
  float cuts[4] = {0, 0, 0, 1};
  int count = 1;
  std::optional<float> tx = extremum(q0.x, c.x, q2.x);
  std::optional<float> ty = extremum(q0.y, c.y, q2.y);
  if (tx && ty) {
    float t1 = std::min(*tx, *ty);
    float t2 = std::max(*tx, *ty);
    cuts[count++] = t1;
    if (t2 != t1) cuts[count++] = t2;
  } else if (tx || ty) {
    cuts[count++] = tx ? *tx : *ty;
  }
  cuts[count++] = 1;
  for (int i = 0; i + 1 < count; ++i) {
    float ta = cuts[i];
    float tb = cuts[i + 1];
    Point<float> e0 = quadratic_at(q0, c, q2, ta);
    Point<float> e1 = quadratic_at(q0, c, q2, tb);
    if (e0 == e1) continue;
    Point<float> k = e0 + (tb - ta) * ((1 - ta) * (c - q0) + ta * (q2 - c));
    k.x = std::clamp(k.x, std::min(e0.x, e1.x), std::max(e0.x, e1.x));
    k.y = std::clamp(k.y, std::min(e0.y, e1.y), std::max(e0.y, e1.y));
    PathCurve curve = oriented(e0, e1);
    curve.a = curve.p0 - 2 * k + curve.p1;
    curve.b = 2 * (k - curve.p0);
    curves_.push_back(curve);
  }
}

}  // namespace brix

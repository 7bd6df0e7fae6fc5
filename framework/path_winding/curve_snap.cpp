#include "framework/path_winding/curve_snap.h"

#include <cmath>

#include "framework/geometry/floats.h"

namespace brix {
namespace {

constexpr float kSubpixelLimit = 4194304.0f;  // 2^22

Point<float> snap(Point<float> p) { return {snap_to_256th(p.x), snap_to_256th(p.y)}; }

}  // namespace

float snap_to_256th(float v) {
  float scaled = 256 * v;
  return std::fabs(scaled) < kSubpixelLimit ? round_ties_to_even(scaled) / 256 : v;
}

PathCurve snap_segment_to_256th(const PathCurve& curve) {
  PathCurve out = curve;
  out.p0 = snap(curve.p0);
  out.p1 = snap(curve.p1);
  if (curve.a.x == 0 && curve.a.y == 0) {
    out.b = {out.p1.x - out.p0.x, out.p1.y - out.p0.y};
    return out;
  }
  Point<float> control = snap(Point<float>{curve.p0.x + curve.b.x / 2, curve.p0.y + curve.b.y / 2});
  out.a = {out.p0.x + out.p1.x - 2 * control.x, out.p0.y + out.p1.y - 2 * control.y};
  out.b = {2 * (control.x - out.p0.x), 2 * (control.y - out.p0.y)};
  return out;
}

}  // namespace brix

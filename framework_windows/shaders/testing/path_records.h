#pragma once

#include "framework/path_winding/prepared_path.h"

// Path records made by hand for the path program's tests.
namespace brix_windows::shaders::testing {

// A straight curve from (x0, y0) to (x1, y1) with its winding sign.
inline brix::PathCurve line_curve(float x0, float y0, float x1, float y1, float sign) {
  brix::PathCurve c;
  c.p0 = {x0, y0};
  c.p1 = {x1, y1};
  c.b = {x1 - x0, y1 - y0};
  c.sign = sign;
  return c;
}

}  // namespace brix_windows::shaders::testing

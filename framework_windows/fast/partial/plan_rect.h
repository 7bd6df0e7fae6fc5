#pragma once

#include <cmath>

// A rectangle of scene pixels by its corners, as the partial present compares and redraws them.
namespace brix_windows {

struct PlanRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;

  // Empty unless it spans something on both axes; NaN corners make it empty.
  bool empty() const { return !(min_x < max_x) || !(min_y < max_y); }
  float area() const { return empty() ? 0.0f : (max_x - min_x) * (max_y - min_y); }
  friend bool operator==(const PlanRect&, const PlanRect&) = default;
};

// The smallest rectangle holding both.
inline PlanRect rect_union(const PlanRect& a, const PlanRect& b) {
  return {std::fmin(a.min_x, b.min_x), std::fmin(a.min_y, b.min_y), std::fmax(a.max_x, b.max_x),
          std::fmax(a.max_y, b.max_y)};
}

}  // namespace brix_windows

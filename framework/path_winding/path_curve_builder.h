#pragma once

#include <vector>

#include "base/result.h"
#include "framework/path_winding/prepared_path.h"

namespace brix {

// Turns path segments, as they come, into curve pieces that are monotonic in x and in y, each
// with the direction the path travels it. Every subpath is closed, cubics become quadratics,
// and a point that is not finite spoils the whole path.
class PathCurveBuilder {
 public:
  void begin(float x, float y);
  void line_to(float x, float y);
  void quad_to(Point<float> control, Point<float> to);
  void cubic_to(Point<float> control1, Point<float> control2, Point<float> to);
  // Ends the subpath; closed or not, a filled subpath is closed.
  void end();
  base::Result<std::vector<PathCurve>> finish() &&;

  // Appends the pieces of the quadratic (q0, c, q2) split at its x and y extrema.
  void split_quadratic(Point<float> q0, Point<float> c, Point<float> q2);

 private:
  bool check_finite(std::initializer_list<float> values);
  void add_line(Point<float> from, Point<float> to);

  std::vector<PathCurve> curves_;
  Point<float> start_;
  Point<float> current_;
  bool non_finite_ = false;
};

}  // namespace brix

#pragma once

#include <variant>
#include <vector>

#include "framework/geometry/geometry.h"

namespace brix {

// The commands a vector path is recorded as, in logical pixels.
namespace path_command {
struct Begin {
  Point<float> at;
};
struct LineTo {
  Point<float> to;
};
struct QuadTo {
  Point<float> control;
  Point<float> to;
};
struct CubicTo {
  Point<float> control1;
  Point<float> control2;
  Point<float> to;
};
struct End {
  bool close = false;
};
}  // namespace path_command

using PathCommand = std::variant<path_command::Begin, path_command::LineTo, path_command::QuadTo, path_command::CubicTo,
                                 path_command::End>;

}  // namespace brix

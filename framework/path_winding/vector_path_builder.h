#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/result.h"
#include "framework/path_winding/path_command.h"
#include "framework/path_winding/vector_path.h"

namespace brix {

enum class FillRule : uint8_t { EvenOdd = 0, NonZero = 1 };
enum class StrokeCap : uint8_t { Butt = 0, Square = 1, Round = 2 };
enum class StrokeJoin : uint8_t { Miter = 0, MiterClip = 1, Round = 2, Bevel = 3 };

struct FillStyle {
  FillRule rule = FillRule::NonZero;
};

struct StrokeStyle {
  float width = 1;
  float miter_limit = 4;
  StrokeJoin join = StrokeJoin::Miter;
  StrokeCap cap = StrokeCap::Butt;
};

using VectorPathStyle = std::variant<FillStyle, StrokeStyle>;

// An affine map m11, m12, m21, m22, m31, m32: (x, y) becomes
// (m11·x + m21·y + m31, m12·x + m22·y + m32).
using PathTransform = std::array<float, 6>;

// A painter's description of a vector shape: commands, how to draw them, an optional dash
// pattern and transform. build() gives the shape's monotonic curves, from this thread's
// cache when the same description was built before.
struct VectorPathBuilder {
  std::vector<PathCommand> path;
  std::optional<std::vector<float>> dash_array;
  std::optional<PathTransform> transform;
  VectorPathStyle style = FillStyle{};

  VectorPathBuilder& move_to(Point<float> at);
  VectorPathBuilder& line_to(Point<float> to);
  VectorPathBuilder& quad_to(Point<float> control, Point<float> to);
  VectorPathBuilder& cubic_to(Point<float> control1, Point<float> control2, Point<float> to);
  VectorPathBuilder& close();
  VectorPathBuilder& end();

  base::Result<VectorPath> build() &&;
};

// The key a description is cached under: its commands, style and dash array as 32-bit words.
std::vector<uint32_t> vector_path_key(const std::vector<PathCommand>& path, const VectorPathStyle& style,
                                      const std::optional<std::vector<float>>& dash_array);

}  // namespace brix

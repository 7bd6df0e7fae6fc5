#include "framework/path_winding/vector_path_builder.h"

#include <bit>
#include <cmath>

#include "base/overloaded.h"

#include "base/borrow_cell.h"
#include "framework/path_winding/generation_cache.h"
#include "framework/path_winding/path_curve_builder.h"
#include "framework/path_winding/path_dasher.h"
#include "framework/path_winding/path_stroker.h"

namespace brix {
namespace {

using BuiltPathCache = GenerationCache<std::vector<uint32_t>, VectorPath, WordsHash>;

base::BorrowCell<BuiltPathCache>& built_path_cache() {
  thread_local base::BorrowCell<BuiltPathCache> cell;
  return cell;
}

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

Point<float> map_point(const PathTransform& m, Point<float> p) {
  return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

void map_commands(std::vector<PathCommand>& path, const PathTransform& m) {
  for (PathCommand& command : path) {
    std::visit(base::Overloaded{[&](path_command::Begin& c) { c.at = map_point(m, c.at); },
                          [&](path_command::LineTo& c) { c.to = map_point(m, c.to); },
                          [&](path_command::QuadTo& c) {
                            c.control = map_point(m, c.control);
                            c.to = map_point(m, c.to);
                          },
                          [&](path_command::CubicTo& c) {
                            c.control1 = map_point(m, c.control1);
                            c.control2 = map_point(m, c.control2);
                            c.to = map_point(m, c.to);
                          },
                          [](path_command::End&) {}},
               command);
  }
}

base::Result<std::vector<PathCurve>> curves_of(const std::vector<PathCommand>& path) {
  PathCurveBuilder builder;
  for (const PathCommand& command : path) {
    std::visit(base::Overloaded{[&](const path_command::Begin& c) { builder.begin(c.at.x, c.at.y); },
                          [&](const path_command::LineTo& c) { builder.line_to(c.to.x, c.to.y); },
                          [&](const path_command::QuadTo& c) { builder.quad_to(c.control, c.to); },
                          [&](const path_command::CubicTo& c) { builder.cubic_to(c.control1, c.control2, c.to); },
                          [&](const path_command::End&) { builder.end(); }},
               command);
  }
  return std::move(builder).finish();
}

bool all_finite(const std::vector<PathCommand>& path) {
  auto finite = [](Point<float> p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  for (const PathCommand& command : path) {
    bool ok = std::visit(base::Overloaded{[&](const path_command::Begin& c) { return finite(c.at); },
                                    [&](const path_command::LineTo& c) { return finite(c.to); },
                                    [&](const path_command::QuadTo& c) { return finite(c.control) && finite(c.to); },
                                    [&](const path_command::CubicTo& c) {
                                      return finite(c.control1) && finite(c.control2) && finite(c.to);
                                    },
                                    [](const path_command::End&) { return true; }},
                         command);
    if (!ok) return false;
  }
  return true;
}

// A dash array is used only when it alternates dashes and gaps (an even count), has nothing
// negative and a positive, finite length.
bool usable_dashes(const std::optional<std::vector<float>>& dashes) {
  if (!dashes || dashes->size() < 2 || dashes->size() % 2 != 0) return false;
  float sum = 0;
  for (float d : *dashes) {
    if (!(d >= 0)) return false;
    sum += d;
  }
  return sum > 0 && std::isfinite(sum);
}

base::Result<std::vector<PathCurve>> stroke_curves(const std::vector<PathCommand>& path, const StrokeStyle& style,
                                                   const std::optional<std::vector<float>>& dash_array) {
  // The stroker cannot outline what is not finite; such a path fails as a fill would.
  if (!all_finite(path)) return base::Error("path has a non-finite point");
  std::vector<PathCommand> source = path;
  if (usable_dashes(dash_array)) {
    std::vector<PathCommand> dashed = dash_path(path, *dash_array);
    if (!dashed.empty()) source = std::move(dashed);
  }
  std::optional<std::vector<PathCommand>> outline = stroke_outline(source, style);
  if (!outline) return std::vector<PathCurve>{};
  return curves_of(*outline);
}

}  // namespace

VectorPathBuilder& VectorPathBuilder::move_to(Point<float> at) {
  path.push_back(path_command::Begin{at});
  return *this;
}
VectorPathBuilder& VectorPathBuilder::line_to(Point<float> to) {
  path.push_back(path_command::LineTo{to});
  return *this;
}
VectorPathBuilder& VectorPathBuilder::quad_to(Point<float> control, Point<float> to) {
  path.push_back(path_command::QuadTo{control, to});
  return *this;
}
VectorPathBuilder& VectorPathBuilder::cubic_to(Point<float> control1, Point<float> control2, Point<float> to) {
  path.push_back(path_command::CubicTo{control1, control2, to});
  return *this;
}
VectorPathBuilder& VectorPathBuilder::close() {
  path.push_back(path_command::End{true});
  return *this;
}
VectorPathBuilder& VectorPathBuilder::end() {
  path.push_back(path_command::End{false});
  return *this;
}

std::vector<uint32_t> vector_path_key(const std::vector<PathCommand>& path, const VectorPathStyle& style,
                                      const std::optional<std::vector<float>>& dash_array) {
  std::vector<uint32_t> key;
  auto put = [&key](Point<float> p) {
    key.push_back(bits(p.x));
    key.push_back(bits(p.y));
  };
  for (const PathCommand& command : path) {
    std::visit(base::Overloaded{[&](const path_command::Begin& c) {
                            key.push_back(0);
                            put(c.at);
                          },
                          [&](const path_command::LineTo& c) {
                            key.push_back(1);
                            put(c.to);
                          },
                          [&](const path_command::QuadTo& c) {
                            key.push_back(2);
                            put(c.control);
                            put(c.to);
                          },
                          [&](const path_command::CubicTo& c) {
                            key.push_back(3);
                            put(c.control1);
                            put(c.control2);
                            put(c.to);
                          },
                          [&](const path_command::End& c) { key.push_back(c.close ? 5 : 4); }},
               command);
  }
  key.push_back(0xFFFFFFFF);
  std::visit(base::Overloaded{[&](const FillStyle& fill) {
                          key.push_back(1);
                          key.push_back(static_cast<uint32_t>(fill.rule));
                        },
                        [&](const StrokeStyle& stroke) {
                          key.insert(key.end(), {0, bits(stroke.width), static_cast<uint32_t>(stroke.cap),
                                                 static_cast<uint32_t>(stroke.join), bits(stroke.miter_limit)});
                        }},
             style);
  if (dash_array) {
    key.push_back(0xFFFFFFFD);
    for (float d : *dash_array) key.push_back(bits(d));
  }
  return key;
}

base::Result<VectorPath> VectorPathBuilder::build() && {
  if (transform) map_commands(path, *transform);
  std::vector<uint32_t> key = vector_path_key(path, style, dash_array);
  if (std::optional<VectorPath> hit = built_path_cache().borrow_mut()->get(key)) return *hit;

  VectorPath built;
  auto curves = std::visit(
      base::Overloaded{[&](const FillStyle& fill) {
                   built.fill = fill.rule == FillRule::EvenOdd ? 1 : 0;
                   return curves_of(path);
                 },
                 [&](const StrokeStyle& stroke) { return stroke_curves(path, stroke, dash_array); }},
      style);
  if (!curves.ok()) return std::move(curves).error();
  built.curves = std::make_shared<const std::vector<PathCurve>>(std::move(curves).value());
  uint64_t cost = 40 * built.curves->size() + 4 * key.size();
  built_path_cache().borrow_mut()->insert(std::move(key), built, cost);
  return built;
}

}  // namespace brix

// Path coverage as the tiles give it, against cairo's rendering of the same path.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/overloaded.h"
#include "framework/path_winding/path_winding.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/testing/circle_path.h"

namespace brix {
namespace {

constexpr int kSamples = 16;  // per pixel side

struct Picture {
  int width;
  int height;
  std::vector<float> coverage;  // 0..1 per pixel
};

// Coverage by sampling every pixel on a 16 × 16 grid: a sample inside a tile run takes the
// run's backdrop plus its curves that cross the sample's row on the left, corrected for the
// curves that end between the run's reference row and the sample left of the reference (the
// rest of their chain is in no list); a sample in no run is outside.
Picture rasterise(const PreparedPath& prepared, bool even_odd, int width, int height) {
  Picture picture{width, height, std::vector<float>(static_cast<size_t>(width * height), 0)};
  for (const PathTile& tile : prepared.tiles) {
    int y_begin = std::max(0, static_cast<int>(std::floor(tile.top_left.y * kSamples)));
    int y_end = std::min(height * kSamples, static_cast<int>(std::ceil(tile.bottom_right.y * kSamples)));
    int x_begin = std::max(0, static_cast<int>(std::floor(tile.top_left.x * kSamples)));
    int x_end = std::min(width * kSamples, static_cast<int>(std::ceil(tile.bottom_right.x * kSamples)));
    for (int sy = y_begin; sy < y_end; ++sy) {
      float y = (static_cast<float>(sy) + 0.5f) / kSamples;
      if (y < tile.top_left.y || y >= tile.bottom_right.y) continue;
      for (int sx = x_begin; sx < x_end; ++sx) {
        float x = (static_cast<float>(sx) + 0.5f) / kSamples;
        if (x < tile.top_left.x || x >= tile.bottom_right.x) continue;
        int32_t winding = tile.backdrop;
        for (uint32_t i = tile.curve_start; i < tile.curve_start + tile.curve_count; ++i) {
          const PathCurve& c = prepared.curves[i];
          int32_t sign = c.sign >= 0 ? 1 : -1;
          if (c.p0.y <= y && y < c.p1.y && path_winding_clip_span(c, y, y).x_min < x) winding += sign;
          float rx = tile.reference.x;
          float ry = tile.reference.y;
          if (rx >= c.p0.x) winding -= sign * ((y >= c.p0.y) - (ry >= c.p0.y));
          if (rx >= c.p1.x) winding += sign * ((y >= c.p1.y) - (ry >= c.p1.y));
        }
        bool inside = even_odd ? (winding & 1) != 0 : winding != 0;
        if (inside) picture.coverage[(sy / kSamples) * width + sx / kSamples] += 1.0f / (kSamples * kSamples);
      }
    }
  }
  return picture;
}

void trace(cairo_t* cr, const std::vector<PathCommand>& path) {
  Point<float> current{0, 0};
  for (const PathCommand& command : path) {
    std::visit(base::Overloaded{[&](const path_command::Begin& c) {
                                  cairo_move_to(cr, c.at.x, c.at.y);
                                  current = c.at;
                                },
                                [&](const path_command::LineTo& c) {
                                  cairo_line_to(cr, c.to.x, c.to.y);
                                  current = c.to;
                                },
                                [&](const path_command::QuadTo& c) {
                                  cairo_curve_to(cr, current.x + 2.0 / 3 * (c.control.x - current.x),
                                                 current.y + 2.0 / 3 * (c.control.y - current.y),
                                                 c.to.x + 2.0 / 3 * (c.control.x - c.to.x),
                                                 c.to.y + 2.0 / 3 * (c.control.y - c.to.y), c.to.x, c.to.y);
                                  current = c.to;
                                },
                                [&](const path_command::CubicTo& c) {
                                  cairo_curve_to(cr, c.control1.x, c.control1.y, c.control2.x, c.control2.y,
                                                 c.to.x, c.to.y);
                                  current = c.to;
                                },
                                [&](const path_command::End& c) {
                                  if (c.close) cairo_close_path(cr);
                                }},
               command);
  }
}

Picture cairo_picture(const VectorPathBuilder& builder, float scale, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  trace(cr, builder.path);
  std::visit(base::Overloaded{[&](const FillStyle& fill) {
                                cairo_set_fill_rule(cr, fill.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                                       : CAIRO_FILL_RULE_WINDING);
                                cairo_fill(cr);
                              },
                              [&](const StrokeStyle& stroke) {
                                cairo_set_line_width(cr, stroke.width);
                                cairo_set_miter_limit(cr, stroke.miter_limit);
                                const cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_MITER,
                                                                   CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
                                const cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_SQUARE,
                                                                 CAIRO_LINE_CAP_ROUND};
                                cairo_set_line_join(cr, joins[static_cast<int>(stroke.join)]);
                                cairo_set_line_cap(cr, caps[static_cast<int>(stroke.cap)]);
                                if (builder.dash_array) {
                                  std::vector<double> dashes(builder.dash_array->begin(), builder.dash_array->end());
                                  cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
                                }
                                cairo_stroke(cr);
                              }},
             builder.style);
  cairo_surface_flush(surface);
  Picture picture{width, height, std::vector<float>(static_cast<size_t>(width * height))};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.coverage[y * width + x] = data[y * stride + x] / 255.0f;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return picture;
}

// Ours, cairo's and their difference side by side, for a person to look at.
void write_comparison(const std::string& name, const Picture& ours, const Picture& theirs) {
  int w = ours.width;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3 * w + 8, ours.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < ours.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < 3 * w + 8; ++x) row[x] = 0xff8080;
    for (int x = 0; x < w; ++x) {
      auto grey = [](float v) { uint32_t g = 255 - static_cast<uint32_t>(std::lround(v * 255)); return g * 0x010101u; };
      float a = ours.coverage[y * w + x];
      float b = theirs.coverage[y * w + x];
      row[x] = grey(a);
      row[w + 4 + x] = grey(b);
      uint32_t d = static_cast<uint32_t>(std::min(255.0f, std::fabs(a - b) * 255 * 4));
      row[2 * w + 8 + x] = 0xffffff - d * 0x000101u;
    }
  }
  cairo_surface_mark_dirty(surface);
  cairo_surface_write_to_png(surface, (::testing::TempDir() + name + ".png").c_str());
  cairo_surface_destroy(surface);
}

struct Comparison {
  float max_difference = 0;
  float mean_difference = 0;
  float far_off = 0;  // share of pixels more than 0.25 apart
};

Comparison compare(const Picture& a, const Picture& b) {
  Comparison out;
  double sum = 0;
  for (size_t i = 0; i < a.coverage.size(); ++i) {
    float d = std::fabs(a.coverage[i] - b.coverage[i]);
    out.max_difference = std::max(out.max_difference, d);
    sum += d;
    if (d > 0.25f) out.far_off += 1;
  }
  out.far_off /= static_cast<float>(a.coverage.size());
  out.mean_difference = static_cast<float>(sum / static_cast<double>(a.coverage.size()));
  return out;
}

VectorPathBuilder star_with_curves() {
  VectorPathBuilder b;
  b.move_to({40, 4}).line_to({50, 30}).quad_to({80, 28}, {76, 34}).line_to({56, 50});
  b.cubic_to({70, 70}, {64, 78}, {62, 76}).line_to({40, 62}).line_to({18, 76});
  b.cubic_to({20, 60}, {30, 52}, {24, 50}).line_to({4, 34}).quad_to({10, 28}, {30, 30}).close();
  return b;
}

VectorPathBuilder ring(FillRule rule) {
  // Two circles of cubics in the same direction: a ring with even-odd, a disc with non-zero.
  VectorPathBuilder b;
  b.style = FillStyle{rule};
  for (float r : {36.0f, 18.0f}) testing::add_circle(b, 42, 42, r);
  return b;
}

VectorPathBuilder zigzag(StrokeStyle style, std::optional<std::vector<float>> dashes = std::nullopt) {
  VectorPathBuilder b;
  b.style = style;
  b.dash_array = std::move(dashes);
  b.move_to({10, 70}).line_to({30, 14}).line_to({50, 66}).quad_to({64, 4}, {76, 40}).end();
  b.move_to({12, 80}).line_to({76, 80}).line_to({76, 60}).close();
  return b;
}

VectorPathBuilder polygon() {
  VectorPathBuilder b;
  b.move_to({40, 4}).line_to({50, 30}).line_to({78, 31}).line_to({56, 50}).line_to({63, 77});
  b.line_to({40, 62}).line_to({18, 76}).line_to({24, 50}).line_to({4, 34}).line_to({30, 30}).close();
  return b;
}

// Tolerances, per pixel of coverage 0..1. Cairo's coverage is an estimate on a grid of its
// own, so exact equality is not expected; a polygon stays within 20/255 everywhere. Curves are
// approximated by quadratics within 0.25 path units, which moves an edge by up to 0.25 × scale
// pixels, so curved fills stay within 0.4 at the scales used. Strokes come from another
// stroker; dash lengths are measured along a flattened curve, so a dash end on a curve may
// move by a pixel: there only the share of pixels more than 0.25 apart is bounded (0.5 %).
// Every case: on average within 2/255.
TEST(PathCoverageTest, MatchesCairo) {
  struct Case {
    const char* name;
    VectorPathBuilder builder;
    float scale;
    float max_difference;
  };
  std::vector<Case> cases;
  cases.push_back({"polygon_nonzero", polygon(), 1.5f, 20 / 255.0f});
  cases.push_back({"star_nonzero", star_with_curves(), 1.5f, 0.4f});
  cases.push_back({"ring_even_odd", ring(FillRule::EvenOdd), 1.25f, 0.4f});
  cases.push_back({"disc_nonzero", ring(FillRule::NonZero), 1, 0.4f});
  cases.push_back({"stroke_round", zigzag({6, 4, StrokeJoin::Round, StrokeCap::Round}), 1.5f, 0.4f});
  cases.push_back({"stroke_miter_square", zigzag({5, 10, StrokeJoin::Miter, StrokeCap::Square}), 1.5f, 0.4f});
  cases.push_back(
      {"stroke_bevel_dashed", zigzag({3, 4, StrokeJoin::Bevel, StrokeCap::Butt}, std::vector<float>{9, 5}), 2, 1});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    int size = static_cast<int>(std::ceil(90 * c.scale));
    Picture theirs = cairo_picture(c.builder, c.scale, size, size);
    VectorPath path = VectorPathBuilder(c.builder).build().value();
    PreparedPath prepared = compute_path_winding(path, c.scale);
    Picture ours = rasterise(prepared, path.fill != 0, size, size);
    write_comparison(std::string("path_coverage_") + c.name, ours, theirs);
    Comparison result = compare(ours, theirs);
    EXPECT_LE(result.max_difference, c.max_difference);
    EXPECT_LE(result.mean_difference, 2 / 255.0f);
    EXPECT_LE(result.far_off, 0.005f);
  }
}

}  // namespace
}  // namespace brix

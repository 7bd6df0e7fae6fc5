#include "framework/path_winding/path_stroker.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/numeric.h"
#include "base/overloaded.h"
#include "base/panic.h"
#include "framework/path_winding/vector_path_builder.h"

namespace brix {
namespace {

// The stroker works in 26.6 fixed point; two steps of it per path unit (a resolution scale of
// 2) keep its outline well within the curve builder's tolerance.
constexpr float kUnitsPerPathUnit = 64 * 2;

FT_Library freetype() {
  struct Library {
    Library() {
      if (FT_Init_FreeType(&handle) != 0) base::fatal("FreeType could not start");
    }
    ~Library() { FT_Done_FreeType(handle); }
    FT_Library handle = nullptr;
  };
  thread_local Library library;
  return library.handle;
}

FT_Pos units(float v) { return base::saturating_cast<int32_t>(std::round(v * kUnitsPerPathUnit)); }
FT_Vector vector(Point<float> p) { return {units(p.x), units(p.y)}; }
Point<float> point(const FT_Vector* v) {
  return {static_cast<float>(v->x) / kUnitsPerPathUnit, static_cast<float>(v->y) / kUnitsPerPathUnit};
}

FT_Stroker_LineCap line_cap(StrokeCap cap) {
  switch (cap) {
    case StrokeCap::Butt: return FT_STROKER_LINECAP_BUTT;
    case StrokeCap::Square: return FT_STROKER_LINECAP_SQUARE;
    case StrokeCap::Round: return FT_STROKER_LINECAP_ROUND;
  }
  return FT_STROKER_LINECAP_BUTT;
}

// Miter bevels the corner past the limit; miter-clip cuts the spike off at the limit.
FT_Stroker_LineJoin line_join(StrokeJoin join) {
  switch (join) {
    case StrokeJoin::Miter: return FT_STROKER_LINEJOIN_MITER_FIXED;
    case StrokeJoin::MiterClip: return FT_STROKER_LINEJOIN_MITER_VARIABLE;
    case StrokeJoin::Round: return FT_STROKER_LINEJOIN_ROUND;
    case StrokeJoin::Bevel: return FT_STROKER_LINEJOIN_BEVEL;
  }
  return FT_STROKER_LINEJOIN_MITER_FIXED;
}

// One subpath in the stroker's units: its start, its segments (zero-length ones left out, the
// stroker cannot give them a direction) and whether it is closed.
struct Segment {
  int degree;  // 1 line, 2 quadratic, 3 cubic
  FT_Vector points[3];
};
struct Subpath {
  FT_Vector start;
  std::vector<Segment> segments;
  bool closed = false;
};

std::vector<Subpath> subpaths_of(const std::vector<PathCommand>& path) {
  std::vector<Subpath> subpaths;
  FT_Vector current{0, 0};
  bool open = false;
  auto add = [&](Segment segment) {
    FT_Vector to = segment.points[segment.degree - 1];
    bool moves = to.x != current.x || to.y != current.y;
    for (int i = 0; i + 1 < segment.degree; ++i) {
      moves = moves || segment.points[i].x != current.x || segment.points[i].y != current.y;
    }
    if (!moves) return;
    if (!open) {
      subpaths.push_back({current, {}, false});
      open = true;
    }
    subpaths.back().segments.push_back(segment);
    current = to;
  };
  for (const PathCommand& command : path) {
    std::visit(base::Overloaded{[&](const path_command::Begin& c) {
                                  current = vector(c.at);
                                  open = false;
                                },
                                [&](const path_command::LineTo& c) { add({1, {vector(c.to)}}); },
                                [&](const path_command::QuadTo& c) { add({2, {vector(c.control), vector(c.to)}}); },
                                [&](const path_command::CubicTo& c) {
                                  add({3, {vector(c.control1), vector(c.control2), vector(c.to)}});
                                },
                                [&](const path_command::End& c) {
                                  if (open && c.close) {
                                    subpaths.back().closed = true;
                                    current = subpaths.back().start;
                                  }
                                  open = false;
                                }},
               command);
  }
  return subpaths;
}

struct StrokerDeleter {
  void operator()(FT_StrokerRec_* stroker) const { FT_Stroker_Done(stroker); }
};

// Sends the outline's contours back as path commands.
struct OutlineSink {
  std::vector<PathCommand>* out;

  static int move_to(const FT_Vector* to, void* user) {
    // A new contour closes the one before: the curve builder's begin does so.
    static_cast<OutlineSink*>(user)->out->push_back(path_command::Begin{point(to)});
    return 0;
  }
  static int line_to(const FT_Vector* to, void* user) {
    static_cast<OutlineSink*>(user)->out->push_back(path_command::LineTo{point(to)});
    return 0;
  }
  static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<OutlineSink*>(user)->out->push_back(path_command::QuadTo{point(control), point(to)});
    return 0;
  }
  static int cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    static_cast<OutlineSink*>(user)->out->push_back(
        path_command::CubicTo{point(control1), point(control2), point(to)});
    return 0;
  }
};


// The stroker exports into an outline counted in 16-bit numbers, so each subpath is stroked
// and exported on its own, and one of more than kMaxPieceSegments segments is stroked in open
// pieces that overlap by one segment, so that every join between two segments is still made.
// (The pieces' own ends get the style's caps; they lie on the path, inside the next piece's
// stroke except at a sharp corner.)
constexpr size_t kMaxPieceSegments = 512;

FT_Vector end_of(const Segment& segment) { return segment.points[segment.degree - 1]; }

std::vector<Subpath> pieces_of(const Subpath& subpath) {
  if (subpath.segments.size() <= kMaxPieceSegments) return {subpath};
  std::vector<Segment> segments = subpath.segments;
  if (subpath.closed) {
    FT_Vector last = end_of(segments.back());
    if (last.x != subpath.start.x || last.y != subpath.start.y) segments.push_back({1, {subpath.start}});
    segments.push_back(segments.front());
  }
  std::vector<Subpath> pieces;
  for (size_t first = 0; first + 1 < segments.size(); first += kMaxPieceSegments - 1) {
    size_t last = std::min(first + kMaxPieceSegments, segments.size());
    FT_Vector start = first == 0 ? subpath.start : end_of(segments[first - 1]);
    pieces.push_back({start, {segments.begin() + first, segments.begin() + last}, false});
  }
  return pieces;
}

// Strokes one subpath and appends its outline.
bool stroke_piece(FT_Stroker stroker, const Subpath& subpath, std::vector<PathCommand>& out) {
  FT_Stroker_Rewind(stroker);
  FT_Vector start = subpath.start;
  if (FT_Stroker_BeginSubPath(stroker, &start, !subpath.closed) != 0) return false;
  for (Segment segment : subpath.segments) {
    FT_Error error = 0;
    switch (segment.degree) {
      case 1: error = FT_Stroker_LineTo(stroker, &segment.points[0]); break;
      case 2: error = FT_Stroker_ConicTo(stroker, &segment.points[0], &segment.points[1]); break;
      default: error = FT_Stroker_CubicTo(stroker, &segment.points[0], &segment.points[1], &segment.points[2]);
    }
    if (error != 0) return false;
  }
  if (FT_Stroker_EndSubPath(stroker) != 0) return false;

  FT_UInt point_count = 0;
  FT_UInt contour_count = 0;
  if (FT_Stroker_GetCounts(stroker, &point_count, &contour_count) != 0) return false;
  if (point_count == 0) return true;
  if (point_count > 32767 || contour_count > 32767) return false;
  std::vector<FT_Vector> points(point_count);
  std::vector<char> tags(point_count);
  std::vector<short> contours(contour_count);
  FT_Outline outline{};
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = contours.data();
  FT_Stroker_Export(stroker, &outline);

  OutlineSink sink{&out};
  FT_Outline_Funcs funcs{&OutlineSink::move_to, &OutlineSink::line_to, &OutlineSink::conic_to,
                         &OutlineSink::cubic_to, 0, 0};
  if (FT_Outline_Decompose(&outline, &funcs, &sink) != 0) return false;
  out.push_back(path_command::End{true});
  return true;
}

}  // namespace

std::optional<std::vector<PathCommand>> stroke_outline(const std::vector<PathCommand>& path,
                                                       const StrokeStyle& style) {
  if (!(style.width > 0) || !std::isfinite(style.width)) return std::nullopt;
  std::vector<Subpath> subpaths = subpaths_of(path);
  if (subpaths.empty()) return std::nullopt;

  FT_Stroker raw = nullptr;
  if (FT_Stroker_New(freetype(), &raw) != 0) return std::nullopt;
  std::unique_ptr<FT_StrokerRec_, StrokerDeleter> stroker(raw);
  FT_Fixed miter_limit = base::saturating_cast<int32_t>(std::round(std::max(1.0f, style.miter_limit) * 65536));
  FT_Stroker_Set(raw, units(style.width / 2), line_cap(style.cap), line_join(style.join), miter_limit);

  std::vector<PathCommand> out;
  for (const Subpath& subpath : subpaths) {
    for (const Subpath& piece : pieces_of(subpath)) {
      if (!stroke_piece(raw, piece, out)) return std::nullopt;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace brix

#include "framework/path_winding/path_winding.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/borrow_cell.h"
#include "base/log.h"
#include "base/numeric.h"
#include "framework/path_winding/curve_snap.h"
#include "framework/path_winding/winding_scratch.h"

namespace brix {
namespace {

// Half a pixel plus 1/256: how far a curve's coverage can reach beyond its end-point box.
constexpr float kHalo = 0.50390625f;
// The margin of a run's curve box: the halo plus 1/16 pixel.
constexpr float kCurveHalo = 0.56640625f;
constexpr uint32_t kNoOutput = UINT32_MAX;

// The bit pattern of a float as an unsigned key whose order is the numeric order.
uint32_t sortable_bits(float v) {
  uint32_t bits = std::bit_cast<uint32_t>(v);
  return (bits & 0x80000000u) ? ~bits : bits ^ 0x80000000u;
}

uint32_t curve_of(uint64_t key) { return static_cast<uint32_t>(key); }

// The tile size whose grid costs least: empty tiles cost a little, each curve entry costs a
// fixed setup plus the area it shades.
float choose_tile_size(float w, float h, size_t curve_count, float extent_sum) {
  auto tile_count = [&](float ts) { return (std::floor(w / ts) + 1) * (std::floor(h / ts) + 1); };
  float ts = 16;
  while (tile_count(ts) > 4096) ts *= 2;
  float largest = std::max(w, h);
  float best = ts;
  float best_cost = INFINITY;
  for (float candidate = ts;; candidate *= 2) {
    float expected = static_cast<float>(curve_count) + (largest <= candidate ? 0 : extent_sum / candidate);
    float cost = 95 * std::max(0.0f, tile_count(candidate) - expected) +
                 (0.5f * std::min(candidate, w) * std::min(candidate, h) + 320) * expected;
    if (cost < best_cost) {
      best_cost = cost;
      best = candidate;
    }
    if (candidate >= largest || !std::isfinite(candidate)) break;
  }
  return best;
}

int64_t clamp_index(float v, int64_t count) {
  return std::clamp<int64_t>(base::saturating_cast<int64_t>(v), 0, count - 1);
}

struct Grid {
  Point<float> origin;
  float ts;
  int64_t columns;
  int64_t rows;

  float left(int64_t k) const { return static_cast<float>(k) * ts + origin.x; }
  float top(int64_t r) const { return static_cast<float>(r) * ts + origin.y; }
};

// Records which tiles each curve crosses and the winding it hands to the tiles on its right.
void record_spans(const Grid& grid, WindingScratch& s) {
  for (size_t i = 0; i < s.scaled.size(); ++i) {
    const PathCurve& curve = s.scaled[i];
    int64_t first_row = clamp_index((curve.p0.y - kHalo - grid.origin.y) / grid.ts, grid.rows);
    int64_t last_row = clamp_index((curve.p1.y + kHalo - grid.origin.y) / grid.ts, grid.rows);
    uint64_t key = (uint64_t{sortable_bits(std::min(curve.p0.x, curve.p1.x))} << 32) | i;
    for (int64_t r = first_row; r <= last_row; ++r) {
      float top = grid.top(r);
      float bottom = static_cast<float>(r + 1) * grid.ts + grid.origin.y;
      ClipSpan span = path_winding_clip_span(curve, top - kHalo, bottom + kHalo);
      int64_t c0 = clamp_index((span.x_min - kHalo - grid.origin.x) / grid.ts, grid.columns);
      int64_t c1 = clamp_index((span.x_max + kHalo - grid.origin.x) / grid.ts, grid.columns);
      int64_t first_tile = r * grid.columns + c0;
      s.spans.push_back({key, static_cast<uint32_t>(first_tile), static_cast<uint32_t>(c1 - c0 + 1)});
      for (int64_t c = c0; c <= c1; ++c) ++s.counts[r * grid.columns + c];
      if (curve.p0.y <= top && top < curve.p1.y && c1 + 1 < grid.columns) {
        s.backdrops[r * grid.columns + c1 + 1] += curve.sign >= 0 ? 1 : -1;
      }
    }
  }
}

// Gives every tile its sorted list of curve keys: tile t's list ends at counts[t].
void fill_tile_lists(WindingScratch& s) {
  uint64_t total = 0;
  for (uint64_t& count : s.counts) {
    uint64_t c = count;
    count = total;
    total += c;
  }
  s.refs.resize(total);
  for (const WindingSpan& span : s.spans) {
    for (uint32_t t = span.first_tile; t < span.first_tile + span.tile_count; ++t) s.refs[s.counts[t]++] = span.key;
  }
  uint64_t begin = 0;
  for (uint64_t end : s.counts) {
    std::sort(s.refs.begin() + begin, s.refs.begin() + end);
    begin = end;
  }
}

bool same_list(const WindingScratch& s, const WindingRun& a, uint64_t begin, uint64_t end) {
  return a.list_end - a.list_begin == end - begin &&
         std::equal(s.refs.begin() + a.list_begin, s.refs.begin() + a.list_end, s.refs.begin() + begin);
}

struct TileWindings {
  int32_t right;
  int32_t lower;
  WindingArea box;
};

TileWindings tile_windings(const WindingScratch& s, uint64_t begin, uint64_t end, int32_t winding, float left,
                           float top) {
  TileWindings out{winding, winding, {INFINITY, INFINITY, -INFINITY, -INFINITY}};
  for (uint64_t j = begin; j < end; ++j) {
    const PathCurve& c = s.scaled[curve_of(s.refs[j])];
    int32_t sign = c.sign >= 0 ? 1 : -1;
    if (c.p0.y <= top && top < c.p1.y) out.right += sign;
    if (c.p1.y > top && c.p1.x <= left) out.lower += sign;
    if (c.p0.y > top && c.p0.x <= left) out.lower -= sign;
    out.box.left = std::min(out.box.left, std::min(c.p0.x, c.p1.x));
    out.box.top = std::min(out.box.top, c.p0.y);
    out.box.right = std::max(out.box.right, std::max(c.p0.x, c.p1.x));
    out.box.bottom = std::max(out.box.bottom, c.p1.y);
  }
  return out;
}

// Builds the runs of one row: tiles that are drawn, joined left to right while they carry the
// same winding and the same curves.
void build_row_runs(const Grid& grid, int64_t r, bool even_odd, WindingScratch& s) {
  auto inside = [even_odd](int32_t v) { return even_odd ? (v & 1) != 0 : v != 0; };
  s.runs.clear();
  int32_t winding = 0;
  float top = grid.top(r);
  float bottom = static_cast<float>(r + 1) * grid.ts + grid.origin.y;
  for (int64_t k = 0; k < grid.columns; ++k) {
    int64_t t = r * grid.columns + k;
    winding += s.backdrops[t];
    uint64_t begin = t == 0 ? 0 : s.counts[t - 1];
    uint64_t end = s.counts[t];
    float left = grid.left(k);
    float right = static_cast<float>(k + 1) * grid.ts + grid.origin.x;
    WindingArea area{left, top, right, bottom};
    if (begin == end) {
      if (!inside(winding)) continue;
    } else {
      TileWindings w = tile_windings(s, begin, end, winding, left, top);
      if (!inside(winding)) {
        area.left = std::min(std::max(w.box.left - kHalo, left), right);
        area.top = std::min(std::max(w.box.top - kHalo, top), bottom);
      }
      if (!inside(w.right)) area.right = std::min(right, std::max(w.box.right + kHalo, left));
      if (!inside(w.lower)) area.bottom = std::min(bottom, std::max(w.box.bottom + kHalo, top));
      if (area.right <= area.left || area.bottom <= area.top) continue;
    }
    // A skipped tile ends the run before it: the run no longer ends at this column.
    if (!s.runs.empty()) {
      WindingRun& last = s.runs.back();
      if (last.end == k && last.winding == winding && same_list(s, last, begin, end)) {
        last.end = static_cast<uint32_t>(k + 1);
        last.area = {std::min(last.area.left, area.left), std::min(last.area.top, area.top),
                     std::max(last.area.right, area.right), std::max(last.area.bottom, area.bottom)};
        continue;
      }
    }
    s.runs.push_back({begin, end, static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1), area, winding, kNoOutput});
  }
}

// Emits the row's runs as tiles, except those that continue a run of the row above with the
// same columns, winding and curves: that run's tile grows down instead.
void emit_row_runs(const Grid& grid, int64_t r, WindingScratch& s, PreparedPath& out) {
  size_t p = 0;
  for (WindingRun& run : s.runs) {
    while (p < s.previous_runs.size() && s.previous_runs[p].start < run.start) ++p;
    if (p < s.previous_runs.size()) {
      const WindingRun& partner = s.previous_runs[p];
      if (partner.start == run.start && partner.end == run.end && partner.winding == run.winding &&
          same_list(s, partner, run.list_begin, run.list_end)) {
        PathTile& tile = out.tiles[partner.output];
        tile.top_left = {std::min(tile.top_left.x, run.area.left), std::min(tile.top_left.y, run.area.top)};
        tile.bottom_right = {std::max(tile.bottom_right.x, run.area.right),
                             std::max(tile.bottom_right.y, run.area.bottom)};
        run.output = partner.output;
        continue;
      }
    }
    PathTile tile;
    tile.curve_start = static_cast<uint32_t>(out.curves.size());
    tile.curve_count = static_cast<uint32_t>(run.list_end - run.list_begin);
    tile.backdrop = run.winding;
    tile.top_left = {run.area.left, run.area.top};
    tile.bottom_right = {run.area.right, run.area.bottom};
    tile.reference = {grid.left(run.start), grid.top(r)};
    WindingArea box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (uint64_t j = run.list_begin; j < run.list_end; ++j) {
      const PathCurve& c = s.scaled[curve_of(s.refs[j])];
      out.curves.push_back(c);
      box = {std::min(box.left, std::min(c.p0.x, c.p1.x)), std::min(box.top, c.p0.y),
             std::max(box.right, std::max(c.p0.x, c.p1.x)), std::max(box.bottom, c.p1.y)};
    }
    tile.curves_top_left = {box.left - kCurveHalo, box.top - kCurveHalo};
    tile.curves_bottom_right = {box.right + kCurveHalo, box.bottom + kCurveHalo};
    run.output = static_cast<uint32_t>(out.tiles.size());
    out.tiles.push_back(tile);
  }
  std::swap(s.runs, s.previous_runs);
}

}  // namespace

void path_winding_flush_segment(const std::vector<PathCurve>& curves, float scale, std::vector<PathCurve>& out,
                                PathExtent& extent) {
  for (const PathCurve& curve : curves) {
    PathCurve scaled{{curve.p0.x * scale, curve.p0.y * scale},
                     {curve.p1.x * scale, curve.p1.y * scale},
                     {curve.a.x * scale, curve.a.y * scale},
                     {curve.b.x * scale, curve.b.y * scale},
                     curve.sign,
                     0};
    PathCurve snapped = snap_segment_to_256th(scaled);
    out.push_back(snapped);
    extent.min.x = std::min({extent.min.x, snapped.p0.x, snapped.p1.x});
    extent.min.y = std::min(extent.min.y, snapped.p0.y);
    extent.max.x = std::max({extent.max.x, snapped.p0.x, snapped.p1.x});
    extent.max.y = std::max(extent.max.y, snapped.p1.y);
    extent.extent_sum += std::fabs(snapped.p1.x - snapped.p0.x) + (snapped.p1.y - snapped.p0.y);
  }
}

ClipSpan path_winding_clip_span(const PathCurve& curve, float top, float bottom) {
  auto x_at = [&curve](float y) {
    float dy = y - curve.p0.y;
    float t;
    if (curve.a.y != 0) {
      float denominator = curve.b.y + std::sqrt(std::max(0.0f, curve.b.y * curve.b.y + 4 * curve.a.y * dy));
      t = denominator == 0 ? 0 : std::clamp(2 * dy / denominator, 0.0f, 1.0f);
    } else if (curve.b.y != 0) {
      t = std::clamp(dy / curve.b.y, 0.0f, 1.0f);
    } else {
      return curve.p0.x;
    }
    return (curve.a.x * t + curve.b.x) * t + curve.p0.x;
  };
  float upper = std::max(top, curve.p0.y);
  float xa = upper <= curve.p0.y ? curve.p0.x : x_at(upper);
  float lower = std::min(bottom, curve.p1.y);
  float xb = lower >= curve.p1.y ? curve.p1.x : x_at(lower);
  return {std::max(std::min(xa, xb), std::min(curve.p0.x, curve.p1.x)),
          std::min(std::max(xa, xb), std::max(curve.p0.x, curve.p1.x))};
}

PreparedPath compute_path_winding(const VectorPath& path, float scale) {
  if (path.curve_count() == 0) return {};
  auto borrowed = winding_scratch().borrow_mut();
  WindingScratch& s = *borrowed;
  s.clear();

  PathExtent extent;
  path_winding_flush_segment(*path.curves, scale, s.scaled, extent);
  Point<float> origin{std::floor(extent.min.x - kHalo), std::floor(extent.min.y - kHalo)};
  float w = extent.max.x + kHalo - origin.x;
  float h = extent.max.y + kHalo - origin.y;
  if (!std::isfinite(w) || !std::isfinite(h)) {
    LOG_WARN("brix::path_winding", "path spanning {} to {} device pixels overflows; skipping", extent.min, extent.max);
    return {};
  }

  Grid grid{origin, choose_tile_size(w, h, s.scaled.size(), extent.extent_sum), 0, 0};
  grid.columns = base::saturating_cast<int64_t>(std::trunc(w / grid.ts)) + 1;
  grid.rows = base::saturating_cast<int64_t>(std::trunc(h / grid.ts)) + 1;
  s.counts.assign(static_cast<size_t>(grid.columns * grid.rows), 0);
  s.backdrops.assign(s.counts.size(), 0);

  record_spans(grid, s);
  fill_tile_lists(s);

  PreparedPath out;
  bool even_odd = path.fill != 0;
  for (int64_t r = 0; r < grid.rows; ++r) {
    build_row_runs(grid, r, even_odd, s);
    emit_row_runs(grid, r, s, out);
  }
  out.bounds = {extent.min, {extent.max.x - extent.min.x, extent.max.y - extent.min.y}};
  return out;
}

PreparedPath PathWinding::translate_points(const PreparedPath& prepared, float dx, float dy) {
  auto move = [dx, dy](Point<float>& p) {
    p.x += dx;
    p.y += dy;
  };
  PreparedPath out;
  out.tiles = prepared.tiles;
  out.curves = prepared.curves;
  out.bounds = prepared.bounds;
  for (PathTile& tile : out.tiles) {
    move(tile.top_left);
    move(tile.bottom_right);
    move(tile.reference);
    move(tile.curves_top_left);
    move(tile.curves_bottom_right);
  }
  for (PathCurve& curve : out.curves) {
    move(curve.p0);
    move(curve.p1);
  }
  move(out.bounds.origin);
  return out;
}

namespace path_winding {

Rc<PreparedPath> translate_prepared(Rc<PreparedPath> prepared, const Bounds<float>& mask) {
  auto meets = [&mask](const PathTile& tile) {
    return mask.origin.x + mask.size.width > tile.top_left.x && mask.origin.y + mask.size.height > tile.top_left.y &&
           tile.bottom_right.x > mask.origin.x && tile.bottom_right.y > mask.origin.y;
  };
  if (std::all_of(prepared->tiles.begin(), prepared->tiles.end(), meets)) return prepared;
  PreparedPath copy = PathWinding::translate_points(*prepared, 0, 0);
  std::erase_if(copy.tiles, [&](const PathTile& tile) { return !meets(tile); });
  prepared.reset();
  return make_rc<PreparedPath>(std::move(copy));
}

}  // namespace path_winding
}  // namespace brix

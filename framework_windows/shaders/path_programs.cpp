#include <algorithm>
#include <cmath>

#include "framework_windows/shaders/path_shading.h"
#include "framework_windows/shaders/program_common.h"
#include "framework_windows/shaders/program_ids.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

// Varyings: the fill's first colour (0-3) and second colour (4-7). Flats: tile index, fill tag.
[[maybe_unused]] void path_vertex_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
  const uint32_t index = batch_start(r) + in.instance_id;
  const brix::PathTile& tile = r.structured_ref<brix::PathTile>(instances_slot, index);
  const brix::PathPaint& paint = r.structured_ref<brix::PathPaint>(path_paints_slot, tile.paint);
  const brix::SceneBounds& mask = paint.content_mask.bounds;
  const float mask_right = mask.origin.x + mask.size.width, mask_bottom = mask.origin.y + mask.size.height;
  const float left = std::min(mask_right, std::max(tile.top_left.x, mask.origin.x));
  const float top = std::min(mask_bottom, std::max(tile.top_left.y, mask.origin.y));
  const float right = std::min(mask_right, std::max(left, tile.bottom_right.x));
  const float bottom = std::min(mask_bottom, std::max(top, tile.bottom_right.y));
  out.position =
      clip_position(r, (in.vertex_id & 1u) != 0 ? right : left, (in.vertex_id & 2u) != 0 ? bottom : top, 0.0f);
  out.flat[0] = index;
  out.flat[1] = uint32_t(paint.color.tag);
  const FillStops stops = fill_stops(paint.color);
  put_color(out, 0, stops.first);
  put_color(out, 4, stops.second);
}

std::span<const brix::PathCurve> bound_curves(const StageResources& r) {
  const host::gpu::BufferBinding& b = r.buffers[path_curves_slot];
  if (b.data == nullptr || b.stride != sizeof(brix::PathCurve)) return {};
  return {reinterpret_cast<const brix::PathCurve*>(b.data), b.size / sizeof(brix::PathCurve)};
}

void path_pixel_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const ClipShapes clips(r, in);
  const brix::PathTile& tile = r.structured_ref<brix::PathTile>(instances_slot, in.flat[0]);
  const brix::PathPaint& paint = r.structured_ref<brix::PathPaint>(path_paints_slot, tile.paint);
  const std::span<const brix::PathCurve> curves = bound_curves(r);
  const BoxFill box_fill(paint.color, paint.bounds);
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] == 0) continue;
    const float cx = std::floor(in.x[i]) + 0.5f, cy = std::floor(in.y[i]) + 0.5f;
    const float clip = clips.at(in.x[i], in.y[i]);
    const FillStops stops{lane_color(in, 0, i), lane_color(in, 4, i)};
    // A solid fill outside the box of the tile's curves is covered by the backdrop alone.
    if (in.flat[1] == 0 && (cx < tile.curves_top_left.x || cy < tile.curves_top_left.y ||
                            cx > tile.curves_bottom_right.x || cy > tile.curves_bottom_right.y)) {
      set_target0(out, i, {stops.first.r * clip, stops.first.g * clip, stops.first.b * clip, stops.first.a * clip});
      continue;
    }
    const float coverage = path_tile_coverage(tile, curves, paint.even_odd != 0, in.x[i], in.y[i]);
    if (coverage == 0.0f) {
      set_target0(out, i, {});
      continue;
    }
    const Rgba fill = box_fill.at(stops, in.x[i], in.y[i]);
    set_target0(out, i, {fill.r * clip, fill.g * clip, fill.b * clip, clip * coverage * fill.a});
  }
}

float step(bool condition) { return condition ? 1.0f : 0.0f; }

}  // namespace

float path_tile_coverage(const brix::PathTile& tile, std::span<const brix::PathCurve> curves, bool even_odd, float px,
                         float py) {
  const float x = std::floor(px), y = std::floor(py);
  const float cx = x + 0.5f, cy = y + 0.5f;
  float wh = float(tile.backdrop), wv = float(tile.backdrop);
  float wx = 0.0f, wy = 0.0f;
  const float rx = tile.reference.x, ry = tile.reference.y;
  const size_t end = std::min<size_t>(size_t(tile.curve_start) + tile.curve_count, curves.size());
  for (size_t k = tile.curve_start; k < end; ++k) {
    const brix::PathCurve& c = curves[k];
    if (std::min(c.p0.x, c.p1.x) >= x + 1.0f) break;
    // Horizontal ray to the left of the pixel centre.
    if (c.p0.y < y + 1.0f && c.p0.y <= cy && cy < c.p1.y) {
      if (x >= std::max(c.p0.x, c.p1.x)) {
        wh += c.sign;
      } else {
        const float offset = c.p0.y - cy;
        const float denominator = c.b.y + std::sqrt(std::max(c.b.y * c.b.y - 4.0f * c.a.y * offset, 0.0f));
        const float t = denominator == 0.0f ? 0.0f : saturate(-2.0f * offset / denominator);
        const float cross = (c.a.x * t + c.b.x) * t + c.p0.x;
        const float dx = cx - cross;
        wh += c.sign * saturate(dx + 0.5f);
        wx = std::max(std::max(wx, 1.0f - 2.0f * std::fabs(dx)), 0.0f);
      }
    }
    // Vertical ray above the pixel centre.
    if (std::min(c.p0.x, c.p1.x) <= cx && cx < std::max(c.p0.x, c.p1.x)) {
      const float dir = c.p0.x < c.p1.x ? 1.0f : -1.0f;
      if (y >= c.p1.y) {
        wv -= c.sign * dir;
      } else {
        const float offset = c.p0.x - cx;
        const float denominator = c.b.x + dir * std::sqrt(std::max(c.b.x * c.b.x - 4.0f * c.a.x * offset, 0.0f));
        const float t = saturate(-2.0f * offset / denominator);
        const float cross = (c.a.y * t + c.b.y) * t + c.p0.y;
        const float dy = cy - cross;
        wv -= c.sign * dir * saturate(dy + 0.5f);
        wy = std::max(std::max(wy, 1.0f - 2.0f * std::fabs(dy)), 0.0f);
      }
    }
    // The backdrop counts from the tile's reference point: move it to the pixel centre.
    const float e0 = step(cy >= c.p0.y) - step(ry >= c.p0.y);
    const float e1 = step(cy >= c.p1.y) - step(ry >= c.p1.y);
    if (rx >= c.p0.x) wh -= c.sign * e0;
    if (rx >= c.p1.x) wh += c.sign * e1;
    if (cx >= c.p0.x && ry >= c.p0.y) wv += c.sign;
    if (cx >= c.p1.x && ry >= c.p1.y) wv -= c.sign;
  }
  float coverage = std::max(std::fabs(wh * wx + wv * wy) / std::max(wx + wy, 1.0f / 65536.0f),
                            std::min(std::fabs(wh), std::fabs(wv)));
  if (even_odd) {
    const float half = coverage / 2.0f;
    coverage = 1.0f - std::fabs(1.0f - 2.0f * (half - std::floor(half)));
  } else {
    coverage = std::min(coverage, 1.0f);
  }
  return coverage;
}

void add_path_programs(host::gpu::ProgramLibrary& library) {
  library.add_pixel(path_pixel, path_pixel_program);
  // Vertex programs run on any processor: the four-lane build adds them.
  if constexpr (!host::gpu::wide_lane_build) {
    library.add_vertex(path_vertex, {path_vertex_program, 8, 2, 0});
  }
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

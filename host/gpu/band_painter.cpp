#include "host/gpu/band_painter.h"

#include <algorithm>
#include <cstring>

#include "host/gpu/lane_math.h"
#include "host/gpu/output_merger.h"

namespace host::gpu::inline HOST_GPU_LANES {
namespace {

// Narrows [lo, hi) to the pixels of row `py` inside the triangle.
void row_span(const Primitive& prim, int32_t py, int32_t& lo, int32_t& hi) {
  int64_t y = int64_t(py) * subpixels + half_pixel;
  int64_t left = lo, right = hi;
  for (const Edge& e : prim.edges) {
    int64_t c = e.dx * (y - e.ay) + e.dy * e.ax;
    int64_t t = e.inclusive ? 0 : 1;
    if (e.dy == 0) {
      if (c < t) right = left;
    } else if (e.dy < 0) {
      int64_t m = -e.dy;
      left = std::max(left, ceil_div(t - c - half_pixel * m, subpixels * m));
    } else {
      right = std::min(right, floor_div(c - t - half_pixel * e.dy, subpixels * e.dy) + 1);
    }
  }
  lo = int32_t(left);
  hi = int32_t(std::max(left, right));
}

using lanes::splat;

LaneI compare(Comparison func, LaneF a, LaneF b) {
  switch (func) {
    case Comparison::never: return LaneI{};
    case Comparison::less: return a < b;
    case Comparison::equal: return a == b;
    case Comparison::less_equal: return a <= b;
    case Comparison::greater: return a > b;
    case Comparison::not_equal: return a != b;
    case Comparison::greater_equal: return a >= b;
    case Comparison::always: return LaneI{} - 1;
  }
  return LaneI{};
}

class BandPainter {
 public:
  BandPainter(const DrawSetup& setup, const Layout& layout, const Frame& frame)
      : setup_(setup), layout_(layout), frame_(frame) {
    depth_tested_ = setup.depth != nullptr && setup.depth_stencil.depth_enable;
    depth_written_ = depth_tested_ && setup.depth_stencil.depth_write;
    run_ = setup.pixel != nullptr ? setup.pixel->form<lane_count>() : nullptr;
    shaded_ = setup.color != nullptr && run_ != nullptr;
    bgra8_path_ = shaded_ && takes_bgra8_path(setup.blend, setup.color->desc().format);
    depth_low_ = std::min(setup.viewport.min_depth, setup.viewport.max_depth);
    depth_high_ = std::max(setup.viewport.min_depth, setup.viewport.max_depth);
    for (int i = 0; i < lane_count; ++i) {
      lane_offset_[i] = float(i) + 0.5f;
      lane_index_[i] = i;
    }
  }

  void paint(int32_t band_top, int32_t band_bottom) {
    for (const Primitive& prim : frame_.primitives) {
      int32_t top = std::max(prim.y0, band_top);
      int32_t bottom = std::min(prim.y1, band_bottom);
      if (top >= bottom) continue;
      for (int k = 0; k < max_flats; ++k) lanes_.flat[k] = prim.flat[k];
      for (int32_t py = top; py < bottom; ++py) {
        int32_t lo = prim.x0, hi = prim.x1;
        if (!prim.rect) row_span(prim, py, lo, hi);
        if (lo < hi) paint_span(prim, py, lo, hi);
      }
    }
  }

 private:
  void paint_span(const Primitive& prim, int32_t py, int32_t lo, int32_t hi) {
    const Plane* planes = frame_.planes.data() + prim.planes;
    float cy = float(py) + 0.5f;
    float row_base[max_attributes];
    for (int k = 0; k < layout_.attributes; ++k) row_base[k] = planes[k].origin + planes[k].ddy * (cy - prim.origin_y);
    lanes_.y = splat(cy);
    float* depth_row = depth_tested_ ? reinterpret_cast<float*>(setup_.depth->row(uint32_t(py))) : nullptr;
    uint8_t* color_row = shaded_ ? setup_.color->row(uint32_t(py)) : nullptr;
    const uint32_t texel_bytes = shaded_ ? bytes_per_texel(setup_.color->desc().format) : 0;
    if (py + 1 < prim.y1) {
      // The span's texels in the next row lie a whole row away from these, where the
      // hardware does not look ahead: fetch their first cache lines now, while this row runs.
      constexpr uint64_t line = 64, lines = 16;
      if (shaded_) {
        const uint8_t* next = setup_.color->row(uint32_t(py + 1));
        const uint64_t end = std::min(uint64_t(hi) * texel_bytes, uint64_t(lo) * texel_bytes + lines * line);
        for (uint64_t at = uint64_t(lo) * texel_bytes; at < end; at += line) __builtin_prefetch(next + at, 1);
      }
      if (depth_tested_) {
        const uint8_t* next = setup_.depth->row(uint32_t(py + 1));
        const uint64_t end = std::min(uint64_t(hi) * 4, uint64_t(lo) * 4 + lines * line);
        for (uint64_t at = uint64_t(lo) * 4; at < end; at += line) __builtin_prefetch(next + at, 1);
      }
    }
    // A varying constant along the row takes its row value in every lane: v + 0 * dx is v
    // exactly unless v is a zero, whose sign the product may change, so zeros stay per block.
    const int first = 1 + layout_.clip_distances;
    int moving[max_varyings];
    int moving_count = 0;
    if (shaded_) {
      for (int k = 0; k < layout_.varyings; ++k) {
        const float base = row_base[first + k];
        if (planes[first + k].ddx == 0.0f && base != 0.0f) {
          lanes_.varying[k] = splat(base);
        } else {
          moving[moving_count++] = k;
        }
      }
    }
    // A program of the varyings alone, with every varying the same along the row, writes the
    // same lanes for every batch of the span: it runs once.
    const bool run_once = shaded_ && setup_.pixel->varyings_only && moving_count == 0;
    if (run_once) {
      lanes_.x = lane_offset_ + float(lo);
      lanes_.z = splat(0.0f);
      lanes_.active = lane_index_ < lane_count;
      lanes_.count = lane_count;
      run_(*setup_.pixel_resources, lanes_, output_);
    }
    for (int32_t x = lo; x < hi; x += lane_count) {
      int count = std::min(lane_count, hi - x);
      LaneF cx = lane_offset_ + float(x);
      LaneF dx = cx - prim.origin_x;
      LaneI active = lane_index_ < count;
      LaneF clip_z = row_base[0] + planes[0].ddx * dx;
      if (prim.may_clip) {
        if (setup_.rasterizer.depth_clip) active &= (clip_z >= 0.0f) & (clip_z <= 1.0f);
        for (int d = 0; d < layout_.clip_distances; ++d) {
          LaneF distance = row_base[1 + d] + planes[1 + d].ddx * dx;
          active &= ~(distance < 0.0f);
        }
      }
      LaneF z = setup_.viewport.min_depth + clip_z * (setup_.viewport.max_depth - setup_.viewport.min_depth);
      z = lanes::min(lanes::max(z, splat(depth_low_)), splat(depth_high_));
      LaneF stored{};
      if (depth_tested_) {
        stored = LaneF(lanes::load_texels(reinterpret_cast<const uint8_t*>(depth_row + x), count));
        active &= compare(setup_.depth_stencil.depth_func, z, stored);
      }
      if (prim.may_clip || depth_tested_) {
        if (!lanes::any(active)) continue;
      }
      if (depth_written_) {
        // Lanes that fail keep the value read above; lanes past the row's end are not stored.
        const LaneF written = lanes::select(active, z, stored);
        lanes::store_texels(reinterpret_cast<uint8_t*>(depth_row + x), count, LaneU(written));
      }
      if (!shaded_) continue;
      if (run_once) {
        merge(color_row + uint64_t(x) * texel_bytes, count, active);
        continue;
      }
      lanes_.x = cx;
      lanes_.z = z;
      lanes_.active = active;
      lanes_.count = count;
      for (int m = 0; m < moving_count; ++m) {
        const int k = moving[m];
        lanes_.varying[k] = row_base[first + k] + planes[first + k].ddx * dx;
      }
      run_(*setup_.pixel_resources, lanes_, output_);
      merge(color_row + uint64_t(x) * texel_bytes, count, active);
    }
  }

  [[gnu::always_inline]] void merge(uint8_t* texels, int count, LaneI active) {
    if (bgra8_path_) {
      merge_bgra8(setup_.blend.enable, texels, count, active, output_);
    } else {
      merge_lanes(setup_.blend, setup_.color->desc().format, texels, count, active, output_);
    }
  }

  const DrawSetup& setup_;
  const Layout& layout_;
  const Frame& frame_;
  PixelFunction run_;
  bool depth_tested_, depth_written_, shaded_, bgra8_path_;
  float depth_low_, depth_high_;
  LaneF lane_offset_;
  LaneI lane_index_;
  PixelLanes lanes_{};
  PixelOutput output_{};
};

}  // namespace

void paint_rows(const DrawSetup& setup, const Layout& layout, const Frame& frame, int32_t top, int32_t bottom) {
  BandPainter(setup, layout, frame).paint(top, bottom);
}

}  // namespace host::gpu::inline HOST_GPU_LANES

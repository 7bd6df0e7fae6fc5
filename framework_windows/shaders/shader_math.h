#pragma once

#include <cstdint>

#include "framework/color/color.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/background.h"
#include "framework/scene/bounds_ops.h"
#include "host/gpu/lane_math.h"
#include "host/gpu/program.h"

namespace host::gpu {
struct StageResources;
}

// The arithmetic every renderer program shares, as scalar functions of one pixel: colour
// conversion, edge coverage, rounded boxes, fills and clip shapes. All in IEEE single
// precision without contraction, so that a pixel is the same on every machine.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Clamps to [0, 1]; NaN gives 0.
inline float saturate(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
// Coverage of a pixel at signed distance d from an edge (negative inside).
inline float edge_coverage(float d) { return saturate(0.5f - d); }

Rgba hsla_to_rgba(const brix::Hsla& color);

// Oklab with sRGB taken as a 2.2 power; alpha passes through.
Rgba rgb_to_oklab(const Rgba& rgb);
Rgba oklab_to_rgb(const Rgba& lab);

// Signed distance of (px, py) from a box with rounded corners; the corner radius is the one of
// the point's quadrant around the box's centre.
float rounded_box_distance(float px, float py, const brix::SceneBounds& box, const brix::Corners<float>& radii);
inline float rounded_box_coverage(float px, float py, const brix::SceneBounds& box, const brix::Corners<float>& radii) {
  return edge_coverage(rounded_box_distance(px, py, box, radii));
}

// The error function to about 1e-4, as the shadow programs use it; per lane, with the same
// arithmetic as the scalar form.
// Inline, as it runs twice for every shadow pixel.
inline host::gpu::LaneF erf7(host::gpu::LaneF x) {
  using host::gpu::LaneF;
  using host::gpu::lanes::select;
  // Clamped as std::clamp does: a NaN stays NaN.
  const LaneF v = select(x < -10.0f, LaneF{} - 10.0f, select(10.0f < x, LaneF{} + 10.0f, x)) * 1.12838f;
  const LaneF v2 = v * v;
  const LaneF v3 = v2 * v, v5 = v3 * v2, v7 = v5 * v2;
  const LaneF y = v + 0.24295f * v3 + 0.03395f * v5 + 0.0104f * v7;
  return y / host::gpu::lanes::sqrt(1.0f + y * y);
}
float erf7(float x);

// The ordered-dither offset d in [-15/16, 15/16] of the pixel at whole coordinates (x, y).
float dither_offset(int32_t x, int32_t y);

// The two colours a vertex program passes for a fill: a gradient's stops (in Oklab when the
// gradient asks for it), else the solid colour and zero.
struct FillStops {
  Rgba first;
  Rgba second;
};
FillStops fill_stops(const brix::Background& background);

// A fill over one box. What its colour depends on besides the pixel and the stops, a linear
// gradient's direction through the box with its sine and cosine, is worked out once where a
// program call makes it rather than for each pixel: on the Designers page's picture tiles the
// per-pixel sine and cosine were a twentieth of a scrolled frame (settings_window_bench,
// BM_DesignersScrollFrame). The background is read in place: it must outlive the fill.
class BoxFill {
 public:
  BoxFill(const brix::Background& background, const brix::SceneBounds& box);
  // The colour at the pixel centre (px, py); gradients are dithered.
  Rgba at(const FillStops& stops, float px, float py) const;

 private:
  Rgba linear_gradient(const FillStops& stops, float px, float py) const;

  const brix::Background& background_;
  brix::SceneBounds box_;
  // A linear gradient's direction, the box's centre and the length the direction is divided
  // by; without a direction or a length every pixel takes the first stop.
  bool directed_ = false;
  float dir_x_ = 0, dir_y_ = 0, centre_x_ = 0, centre_y_ = 0, divisor_ = 0;
};

// Coverage of the clip shapes bound to a pixel program at the pixel centre (px, py); 1 when
// clipping is off.
float clip_coverage(const host::gpu::StageResources& resources, float px, float py);

// Whether the clip shapes cover every pixel centre of the span (x0, y0)-(x1, y1) whole, so that
// clip_coverage gives exactly 1 at each of them.
bool clips_cover_span(const host::gpu::StageResources& resources, float x0, float y0, float x1, float y1);

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/scene/primitives.h"
#include "framework_windows/shaders/shadow_shading.h"
#include "host/gpu/lane_math.h"

// The blurred coverage of a shadow's pixels, remembered per pixel for shadows of one shape and
// blur: the cards of a window share their shadow's size, blur and place within the pixel grid,
// frame after frame, and the coverage is a pure function of a lane's distance from the shape's
// centre and the shadow's parameters. A remembered lane is used only where its inputs have the
// very bits it was computed from, so the pixels are those computed afresh.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

class ShadowCoverageGrid {
 public:
  // The coverage of lanes at (x, y) from the shape's centre, one row of pixels whose first lane
  // lies in pixel column `column` and row `row`, from the grid of this thread's shadows like
  // `shadow`; `compute` gives it where nothing is remembered.
  template <class Compute>
  static host::gpu::LaneF coverage(const brix::Shadow& shadow, const ShadowLanes& params, host::gpu::LaneF x,
                                   host::gpu::LaneF y, int32_t column, int32_t row, Compute&& compute) {
    uint32_t* x_bits = nullptr;
    float* remembered = nullptr;
    if (find_cells(shadow, params, x, y, column, row, x_bits, remembered)) {
      host::gpu::LaneU seen;
      std::memcpy(&seen, x_bits, sizeof seen);
      if (host::gpu::lanes::all(seen == host::gpu::LaneU(x))) {
        host::gpu::LaneF value;
        std::memcpy(&value, remembered, sizeof value);
        return value;
      }
    }
    const host::gpu::LaneF value = compute();
    if (x_bits != nullptr) {
      std::memcpy(x_bits, &x, sizeof x);
      std::memcpy(remembered, &value, sizeof value);
    }
    return value;
  }

 private:
  // The cells of the lanes, their row taken for y; false with no cells where the grid does not
  // reach them or the lanes are not one row.
  static bool find_cells(const brix::Shadow& shadow, const ShadowLanes& params, host::gpu::LaneF x, host::gpu::LaneF y,
                         int32_t column, int32_t row, uint32_t*& x_bits, float*& remembered);
};

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

#include "framework_windows/shaders/shadow_grid_release.h"

#include "host/gpu/lane_width.h"

namespace brix_windows::shaders {

size_t release_shadow_coverage_grids() {
  size_t released = narrow_lanes::release_coverage_grids();
  // The eight-lane build's code runs only where the processor has AVX2; elsewhere it made no grid.
  if (host::gpu::wide_lanes_available()) released += wide_lanes::release_coverage_grids();
  return released;
}

}  // namespace brix_windows::shaders

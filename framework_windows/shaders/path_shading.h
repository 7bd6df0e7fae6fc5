#pragma once

#include <span>

#include "framework/path_winding/prepared_path.h"
#include "host/gpu/lane_width.h"

// Coverage of a path tile: winding numbers along a horizontal and a vertical ray through the
// pixel centre, weighted by how close each ray passes a curve.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

// The coverage in [0, 1] of the pixel whose centre is (px, py), given all curves of the frame.
float path_tile_coverage(const brix::PathTile& tile, std::span<const brix::PathCurve> curves, bool even_odd, float px,
                         float py);

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

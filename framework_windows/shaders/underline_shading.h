#pragma once

#include "framework/scene/primitives.h"
#include "host/gpu/lane_width.h"

namespace brix_windows::shaders::inline HOST_GPU_LANES {

// Coverage of a wavy underline's wave at the pixel centre (px, py).
float wavy_underline_coverage(const brix::Underline& underline, float px, float py);

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

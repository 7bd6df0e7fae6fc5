#pragma once

#include "framework/scene/primitives.h"
#include "host/gpu/program.h"

// The blurred rounded-box shadow: what the vertex program works out once per shadow and
// what the pixel program computes from it.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

struct ShadowParams {
  float half_width = 0;   // w' / 2
  float half_height = 0;  // h' / 2
  float inverse_sigma = 0;
  float min_side = 0;
  // Per corner: top-left, top-right, bottom-right, bottom-left.
  float r1[4] = {};
  float exponent[4] = {};
  float scale[4] = {};
};

// The same, one value per lane of pixels.
struct ShadowLanes {
  host::gpu::LaneF half_width, half_height, inverse_sigma, min_side;
  host::gpu::LaneF r1[4], exponent[4], scale[4];
};

ShadowParams shadow_params(const brix::Shadow& shadow);

// The shadow's alpha at the pixel centre (px, py), before its colour's alpha and the clips.
float shadow_alpha(const brix::Shadow& shadow, const ShadowParams& params, float px, float py);
host::gpu::LaneF shadow_alpha(const brix::Shadow& shadow, const ShadowLanes& params, host::gpu::LaneF px,
                              host::gpu::LaneF py);

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

#pragma once

#include "framework/scene/primitives.h"

// The blurred rounded-box shadow: what the vertex program works out once per shadow and
// what the pixel program computes from it.
namespace brix_windows::shaders {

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

ShadowParams shadow_params(const brix::Shadow& shadow);

// The shadow's alpha at the pixel centre (px, py), before its colour's alpha and the clips.
float shadow_alpha(const brix::Shadow& shadow, const ShadowParams& params, float px, float py);

}  // namespace brix_windows::shaders

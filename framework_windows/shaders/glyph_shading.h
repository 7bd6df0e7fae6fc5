#pragma once

#include "framework_windows/shaders/gpu_params.h"
#include "framework_windows/shaders/shader_math.h"

// How glyph coverage becomes alpha: contrast enhanced for dark text, then corrected for the
// display's gamma.
namespace brix_windows::shaders::inline HOST_GPU_LANES {

// The contrast factor k for text of luminance `lum`.
float text_contrast(float lum, float enhanced_contrast);
// a (k + 1) / (a k + 1).
float enhance_contrast(float a, float k);
// a1 + a1 (1 - a1) c with c = (g0 x + g1) a1 + (g2 x + g3).
float apply_gamma_ratios(float a1, float x, const float gamma_ratios[4]);

// Alpha of a monochrome glyph of coverage `a` in `color`, before the colour's alpha.
float monochrome_glyph_alpha(float a, const Rgba& color, const GlobalParams& params);
// The same per lane, for coverage `a` in the colour (r, g, b); the scalar form is its lane 0.
host::gpu::LaneF monochrome_glyph_alpha(host::gpu::LaneF a, host::gpu::LaneF r, host::gpu::LaneF g,
                                        host::gpu::LaneF b, const GlobalParams& params);
// Per-channel alpha (r, g, b) of a subpixel glyph from the sampled coverage, with the
// colour's alpha applied; `a` of the result is 1.
Rgba subpixel_glyph_alpha(const Rgba& sampled, const Rgba& color, const GlobalParams& params);

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

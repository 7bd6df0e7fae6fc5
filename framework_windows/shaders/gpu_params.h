#pragma once

#include <cstddef>
#include <cstdint>

// The constant buffers and resource slots the renderer's programs share with the code that
// binds them. Layouts are fixed byte for byte: the buffers are written with memcpy.
namespace brix_windows {

struct GlobalParams {
  float gamma_ratios[4] = {};
  float global_viewport_size[2] = {};
  float grayscale_enhanced_contrast = 0;
  float subpixel_enhanced_contrast = 0;
  uint32_t is_bgr = 0;
  float depth_scale = 0;
  // Element 0 is the quad mode: 0 leaves solid opaque quads to the opaque pre-pass.
  uint32_t global_pad[2] = {};
};

struct BatchParams {
  uint32_t batch_start_index = 0;
  uint32_t batch_pad[3] = {};
};

struct FastClipParams {
  uint32_t fast_clip_enabled = 0;
  uint32_t fast_clip_pad[3] = {};
};

static_assert(sizeof(GlobalParams) == 48 && offsetof(GlobalParams, global_viewport_size) == 16 &&
              offsetof(GlobalParams, grayscale_enhanced_contrast) == 24 &&
              offsetof(GlobalParams, subpixel_enhanced_contrast) == 28 && offsetof(GlobalParams, is_bgr) == 32 &&
              offsetof(GlobalParams, depth_scale) == 36 && offsetof(GlobalParams, global_pad) == 40);
static_assert(sizeof(BatchParams) == 16);
static_assert(sizeof(FastClipParams) == 16);

// Binding slots.
inline constexpr int global_params_slot = 0;      // b0
inline constexpr int batch_params_slot = 1;       // b1
inline constexpr int fast_clip_params_slot = 2;   // b2
inline constexpr int sprite_texture_slot = 0;     // t0
inline constexpr int sprite_sampler_slot = 0;     // s0
inline constexpr int instances_slot = 1;          // t1
inline constexpr int path_curves_slot = 2;        // t2
inline constexpr int path_paints_slot = 3;        // t3
inline constexpr int fast_clip_shapes_slot = 15;  // t15

}  // namespace brix_windows

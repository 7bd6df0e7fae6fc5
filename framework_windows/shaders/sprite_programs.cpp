/*
 * The vertex programs place a sprite's quad and map it to its tile; the pixel programs sample
 * there, turn the sample into alpha and scale that by the clip shapes. The monochrome and subpixel
 * pixel programs read the same varyings, while the polychrome pair has its own layout and goes
 * back to the sprite record through the flat index. Glyph alpha raises contrast first and then
 * applies a gamma correction. That arithmetic is written on lanes, and the scalar forms wrap it so
 * both give the same values.
 */
#include <cstring>

#include "framework_windows/shaders/glyph_shading.h"
#include "framework_windows/shaders/program_common.h"
#include "framework_windows/shaders/program_ids.h"

// Monochrome, subpixel and polychrome sprites: tiles of a texture drawn in a colour, with
// per-channel coverage, or as they are.
namespace brix_windows::shaders::inline HOST_GPU_LANES {
namespace {

GlobalParams global_params(const StageResources& r) {
  GlobalParams params;
  const host::gpu::BufferBinding& b = r.constants[global_params_slot];
  // A missing buffer, or one smaller than the struct, leaves params as declared; a larger one is
  // accepted and only its first bytes are read.
  if (b.data != nullptr && b.size >= sizeof params) std::memcpy(&params, b.data, sizeof params);
  return params;
}

// Varyings: colour (0-3), texture coordinate (4-5). Flat: record index. The clip distances
// keep the transformed sprite inside its content mask.
[[maybe_unused]] void sprite_vertex_program(const StageResources& r, const VertexInput& in, VertexOutput& out) {
  const uint32_t index = batch_start(r) + in.instance_id;
  const brix::MonochromeSprite& sprite = r.structured_ref<brix::MonochromeSprite>(instances_slot, index);
  const float cx = corner_x(in), cy = corner_y(in);
  const float x = sprite.bounds.origin.x + cx * sprite.bounds.size.width;
  const float y = sprite.bounds.origin.y + cy * sprite.bounds.size.height;
  const auto& m = sprite.transformation.rotation_scale;
  const float tx = m[0][0] * x + m[0][1] * y + sprite.transformation.translation[0];
  const float ty = m[1][0] * x + m[1][1] * y + sprite.transformation.translation[1];
  out.position = clip_position(r, tx, ty, 0.0f);
  const brix::Bounds<int32_t>& tile = sprite.tile.bounds;
  // Uses the corner before the transformation, so the image turns with the quad. A tile at 64, 32
  // wide, in a texture 256 wide spans 0.25 to 0.375.
  out.varying[4] = (float(tile.origin.x) + cx * float(tile.size.width)) / float(r.texture_width(sprite_texture_slot));
  out.varying[5] =
      (float(tile.origin.y) + cy * float(tile.size.height)) / float(r.texture_height(sprite_texture_slot));
  const brix::SceneBounds& mask = sprite.content_mask.bounds;
  // Each distance is negative beyond its edge of the mask: with a mask from 10 to 110, tx = 130
  // gives -20 in the second. The mask is tested against the transformed point, as a rotated quad
  // cannot be trimmed to an upright rectangle beforehand.
  out.clip_distance[0] = tx - mask.origin.x;
  out.clip_distance[1] = mask.origin.x + mask.size.width - tx;
  out.clip_distance[2] = ty - mask.origin.y;
  out.clip_distance[3] = mask.origin.y + mask.size.height - ty;
  out.flat[0] = index;
  put_color(out, 0, hsla_to_rgba(sprite.color));
}

// Reads the coordinate where sprite_vertex_program puts it; the polychrome program keeps its own
// at 0-1 and so samples for itself.
host::gpu::LaneFloat4 sample_sprite(const StageResources& r, const PixelLanes& in) {
  return host::gpu::sample_lanes(r, sprite_texture_slot, sprite_sampler_slot, in.varying[4], in.varying[5], in.active);
}

void monochrome_sprite_pixel_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const ClipShapes clips(r, in);
  const GlobalParams params = global_params(r);
  const host::gpu::LaneF alpha =
      monochrome_glyph_alpha(sample_sprite(r, in).x, in.varying[0], in.varying[1], in.varying[2], params);
  for (int c = 0; c < 3; ++c) out.target0[c] = in.varying[c];
  if (!clips.enabled()) {
    // alpha * 1: the clip shapes' coverage while clipping is off.
    out.target0[3] = in.varying[3] * (alpha * 1.0f);
    return;
  }
  // The clip shapes are evaluated one pixel at a time, so inactive lanes are skipped and their
  // alpha stays unwritten.
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] != 0) out.target0[3][i] = in.varying[3][i] * (alpha[i] * clips.at(in.x[i], in.y[i]));
  }
}

// Each colour channel has its own coverage, which one alpha cannot carry: target0 takes the colour
// and target1 the weight of each channel.
void subpixel_sprite_pixel_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const ClipShapes clips(r, in);
  const GlobalParams params = global_params(r);
  const host::gpu::LaneFloat4 sampled = sample_sprite(r, in);
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] == 0) continue;
    const Rgba color = lane_color(in, 0, i);
    const Rgba alpha = subpixel_glyph_alpha({sampled.x[i], sampled.y[i], sampled.z[i], sampled.w[i]}, color, params);
    const float clip = clips.at(in.x[i], in.y[i]);
    // Alpha is 1 here because subpixel_glyph_alpha has already multiplied the colour's alpha into
    // the channel weights.
    set_target0(out, i, {color.r, color.g, color.b, 1.0f});
    out.target1[0][i] = alpha.r * clip;
    out.target1[1][i] = alpha.g * clip;
    out.target1[2][i] = alpha.b * clip;
    out.target1[3][i] = clip;
  }
}

// Varyings: texture coordinate (0-1), opacity (2). Flat: record index, bit 31 when the
// sprite has no corner radii and is not grey.
[[maybe_unused]] void polychrome_sprite_vertex_program(const StageResources& r, const VertexInput& in,
                                                       VertexOutput& out) {
  const uint32_t index = batch_start(r) + in.instance_id;
  const brix::PolychromeSprite& sprite = r.structured_ref<brix::PolychromeSprite>(instances_slot, index);
  const brix::SceneBounds rect = visible_rect(sprite.bounds, sprite.content_mask.bounds);
  const float x = rect.origin.x + corner_x(in) * rect.size.width;
  const float y = rect.origin.y + corner_y(in) * rect.size.height;
  out.position = clip_position(r, x, y, 0.0f);
  const brix::Bounds<int32_t>& tile = sprite.tile.bounds;
  // The fraction is taken within the full bounds, not the visible rectangle, so a cut sprite shows
  // the matching part of its tile instead of a squeezed whole. With bounds from 0 to 100, a corner
  // at x = 25 gives 0.25, which is 10 texels into a tile 40 wide.
  const float fx = (x - sprite.bounds.origin.x) / sprite.bounds.size.width;
  const float fy = (y - sprite.bounds.origin.y) / sprite.bounds.size.height;
  out.varying[0] = (float(tile.origin.x) + fx * float(tile.size.width)) / float(r.texture_width(sprite_texture_slot));
  out.varying[1] =
      (float(tile.origin.y) + fy * float(tile.size.height)) / float(r.texture_height(sprite_texture_slot));
  out.varying[2] = sprite.opacity;
  const brix::Corners<float>& radii = sprite.corner_radii;
  const bool plain = radii.top_left == 0.0f && radii.top_right == 0.0f && radii.bottom_right == 0.0f &&
                     radii.bottom_left == 0.0f && sprite.grayscale == 0;
  // The flag shares the word with the index, so the index must stay below bit 31; the pixel
  // program masks the flag off before it looks up the record.
  out.flat[0] = index | (plain ? index_flag : 0u);
}

void polychrome_sprite_pixel_program(const StageResources& r, const PixelLanes& in, PixelOutput& out) {
  const ClipShapes clips(r, in);
  const bool plain = (in.flat[0] & index_flag) != 0;
  const brix::PolychromeSprite& sprite =
      r.structured_ref<brix::PolychromeSprite>(instances_slot, in.flat[0] & ~index_flag);
  const host::gpu::LaneFloat4 sampled =
      host::gpu::sample_lanes(r, sprite_texture_slot, sprite_sampler_slot, in.varying[0], in.varying[1], in.active);
  for (int i = 0; i < in.count; ++i) {
    if (in.active[i] == 0) continue;
    const float px = in.x[i], py = in.y[i];
    const host::gpu::Float4 s{sampled.x[i], sampled.y[i], sampled.z[i], sampled.w[i]};
    const float opacity = in.varying[2][i];
    Rgba color{s.x, s.y, s.z, s.w * opacity};
    if (!plain) {
      if (sprite.grayscale != 0) {
        // The weights add up to 1, so white stays 1 and pure green becomes 0.7152.
        const float gray = s.x * 0.2126f + s.y * 0.7152f + s.z * 0.0722f;
        color.r = color.g = color.b = gray;
      }
      // Replaces the alpha set above, so opacity and the sampled alpha are multiplied in again. A
      // grey sprite without radii comes through here too.
      color.a = rounded_box_coverage(px, py, sprite.bounds, sprite.corner_radii) * opacity * s.w;
    }
    color.a *= clips.at(px, py);
    set_target0(out, i, color);
  }
}

}  // namespace

namespace {

using host::gpu::LaneF;
using host::gpu::lanes::splat;

// Dark text gets the full contrast and light text none: a luminance up to 0.5 saturates to 1,
// 0.625 gives half, and 0.75 or more gives 0.
LaneF text_contrast(LaneF lum, float enhanced_contrast) {
  return host::gpu::lanes::saturate((0.75f - lum) * 4.0f) * enhanced_contrast;
}

// Keeps 0 and 1 where they are and lifts what lies between: a = 0.5 with k = 1 becomes 1 / 1.5,
// about 0.667. With k = 0 the coverage is unchanged.
LaneF enhance_contrast(LaneF a, LaneF k) { return a * (k + 1.0f) / (a * k + 1.0f); }

// The correction is weighted by a1 * (1 - a1), so empty and full coverage stay exact and the
// middle moves most. With g = {0, 0, 0, 0.4} and a1 = 0.5, c is 0.4 and the result 0.5 + 0.25 *
// 0.4 = 0.6.
LaneF apply_gamma_ratios(LaneF a1, LaneF x, const float g[4]) {
  const LaneF c = (g[0] * x + g[1]) * a1 + (g[2] * x + g[3]);
  return a1 + a1 * (1.0f - a1) * c;
}

}  // namespace

// Fills all lanes with the one value and takes the first; the LaneF argument selects the lane
// overload above, so this does not call itself.
float text_contrast(float lum, float enhanced_contrast) { return text_contrast(splat(lum), enhanced_contrast)[0]; }

float enhance_contrast(float a, float k) { return enhance_contrast(splat(a), splat(k))[0]; }

float apply_gamma_ratios(float a1, float x, const float g[4]) { return apply_gamma_ratios(splat(a1), splat(x), g)[0]; }

// The text's luminance drives both the contrast and the gamma step. The colour's alpha is not
// included; the pixel program multiplies it in.
LaneF monochrome_glyph_alpha(LaneF a, LaneF r, LaneF g, LaneF b, const GlobalParams& params) {
  const LaneF lum = r * 0.3f + g * 0.59f + b * 0.11f;
  const LaneF a1 = enhance_contrast(a, text_contrast(lum, params.grayscale_enhanced_contrast));
  return apply_gamma_ratios(a1, lum, params.gamma_ratios);
}

float monochrome_glyph_alpha(float a, const Rgba& color, const GlobalParams& params) {
  return monochrome_glyph_alpha(splat(a), splat(color.r), splat(color.g), splat(color.b), params)[0];
}

Rgba subpixel_glyph_alpha(const Rgba& sampled, const Rgba& color, const GlobalParams& params) {
  float coverage[3] = {sampled.r, sampled.g, sampled.b};
  // Only the coverage is swapped, so that each entry lines up with the red, green and blue of the
  // text colour used below.
  if (params.is_bgr != 0) std::swap(coverage[0], coverage[2]);
  const float lum = color.r * 0.3f + color.g * 0.59f + color.b * 0.11f;
  const float k = text_contrast(lum, params.subpixel_enhanced_contrast);
  const float channel[3] = {color.r, color.g, color.b};
  float out[3];
  for (int c = 0; c < 3; ++c) {
    // The contrast is common to the three channels, but the gamma step takes each channel's own
    // colour value where the monochrome form takes the luminance.
    out[c] = apply_gamma_ratios(enhance_contrast(coverage[c], k), channel[c], params.gamma_ratios) * color.a;
  }
  return {out[0], out[1], out[2], 1.0f};
}

void add_sprite_programs(host::gpu::ProgramLibrary& library) {
  library.add_pixel(monochrome_sprite_pixel, monochrome_sprite_pixel_program);
  library.add_pixel(subpixel_sprite_pixel, subpixel_sprite_pixel_program);
  library.add_pixel(polychrome_sprite_pixel, polychrome_sprite_pixel_program);
  // Vertex programs run on any processor: the four-lane build adds them.
  if constexpr (!host::gpu::wide_lane_build) {
    // The numbers are the varyings, flat values and clip distances the program writes, here 6, 1
    // and 4; they must change together with its outputs.
    library.add_vertex(sprite_vertex, {sprite_vertex_program, 6, 1, 4});
    library.add_vertex(polychrome_sprite_vertex, {polychrome_sprite_vertex_program, 3, 1, 0});
  }
}

}  // namespace brix_windows::shaders::inline HOST_GPU_LANES

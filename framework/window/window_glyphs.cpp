/*
 * Paints single-color glyphs as sprites into the next frame's scene. The run entry point settles
 * the antialiasing choice once and reuses it for the glyphs that follow; the glyph painter snaps
 * the position to the pixel grid, finds raster bounds and atlas tile in the glyph cache, and fills
 * in what is absent. Errors from rasterizing or the atlas go back to the caller, with no sprite
 * added.
 */
#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "framework/platform/platform_atlas.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/atlas_tiles.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Compares bits, so a NaN component equals itself and does not force a new decision for each
// glyph. 0.0 and -0.0 differ, which costs only a recomputation.
bool same_hsla_bits(const Hsla& a, const Hsla& b) {
  return std::bit_cast<uint32_t>(a.h) == std::bit_cast<uint32_t>(b.h) &&
         std::bit_cast<uint32_t>(a.s) == std::bit_cast<uint32_t>(b.s) &&
         std::bit_cast<uint32_t>(a.l) == std::bit_cast<uint32_t>(b.l) &&
         std::bit_cast<uint32_t>(a.a) == std::bit_cast<uint32_t>(b.a);
}

// Touching edges do not overlap: spans 0 to 10 and 10 to 20 give a width of 0.
bool sprite_overlaps_mask(const Bounds<float>& a, const Bounds<float>& b) {
  float w = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width) - std::max(a.origin.x, b.origin.x);
  float h = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height) - std::max(a.origin.y, b.origin.y);
  return w > 0 && h > 0;
}

}  // namespace

base::Result<void> Window::paint_glyph_run_cached_mode(GlyphRunMode& mode, Point<Pixels> origin, FontId font_id,
                                                       GlyphId glyph_id, Pixels font_size, Hsla color) {
  // An empty subpixel means nothing is decided yet; past this block it is set, so the dereference
  // below holds. Font size is not compared, so one mode serves glyphs of one size.
  if (!mode.subpixel || !(mode.font_id == font_id) || !same_hsla_bits(mode.color, color)) {
    PlatformTextSystem& platform = *text_system_->text_system()->platform();
    bool subpixel =
        platform_window_->can_show_subpixel_text() && platform_window_->background_appearance() == 0 &&
        (text_rendering_mode_ == 1 || (text_rendering_mode_ == 0 && platform.antialias_mode(font_id, font_size) == 1));
    mode.subpixel = subpixel;
    mode.text_color_flag = platform.text_color_flag(color);
    mode.color = color;
    mode.font_id = font_id;
  }
  return paint_monochrome_glyph(origin, font_id, glyph_id, font_size, color, *mode.subpixel, mode.text_color_flag,
                                mode.content_mask);
}

base::Result<void> Window::paint_monochrome_glyph(Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                                  Pixels font_size, Hsla color, bool subpixel, bool text_color_flag,
                                                  const Bounds<float>& content_mask) {
  float s = paint_.scale_factor;
  // Quarter pixels across, whole pixels down; a fraction that rounds up to a whole pixel
  // moves to the next one.
  float x = origin.x.value * s;
  float fx = std::floor(x);
  // Rounds to the nearest quarter, halves down, giving 0 to 4. For x = 10.3 it is 1: pixel 10,
  // variant 1. For x = 10.9 it is 4: variant 0, and v / 4 carries one pixel to 11. The floor above
  // keeps the fraction non-negative left of zero too.
  auto v = static_cast<int32_t>(std::ceil(4 * (x - fx) - 0.5f));
  float y = origin.y.value * s;
  float fy = std::floor(y);
  float ry = std::ceil((y - fy) - 0.5f);
  RenderGlyphParams params{.font_id = font_id,
                           .glyph_id = glyph_id,
                           .font_size = font_size,
                           .scale_factor = s,
                           .subpixel_variant = {static_cast<uint8_t>(v % 4), 0},
                           .text_color_flag = text_color_flag,
                           .is_emoji = false,
                           .subpixel = subpixel};
  TextSystem& text = *text_system_->text_system();
  std::optional<GlyphCache::Found> found = glyph_cache_->lookup(params);
  if (!found) {
    Bounds<DevicePixels> bounds = TRY(text.raster_bounds(params));
    glyph_cache_->insert_bounds(params, bounds);
    // With had_tile false, the mask test below is skipped and a new glyph gets its tile even when
    // out of sight.
    found = GlyphCache::Found{bounds, std::nullopt, false};
  }
  const Bounds<DevicePixels>& raster = found->raster_bounds;
  // A glyph without ink, such as a space, succeeds without a tile or sprite.
  if (raster.size.width.value == 0 || raster.size.height.value == 0) return {};
  Bounds<float> device{{fx + static_cast<float>(v / 4 + raster.origin.x.value), fy + ry + raster.origin.y.value},
                       {static_cast<float>(raster.size.width.value), static_cast<float>(raster.size.height.value)}};
  std::optional<AtlasTile> tile = found->tile;
  if (!tile) {
    // A glyph seen in an earlier frame and out of sight now costs no atlas request.
    if (found->had_tile && !sprite_overlaps_mask(device, content_mask)) return {};
    tile = TRY(sprite_atlas_->get_or_insert_with(AtlasKey{glyph_atlas_key(params)},
                                                 [&]() { return glyph_tile(text, params); }));
    if (!tile) base::fatal("Callback above only errors or returns Some");
    glyph_cache_->insert_tile(params, *tile);
  }
  // Opacity is applied to a copy, after the cached choices were made from the plain color: alpha
  // 0.8 at opacity 0.5 shows as 0.4.
  Hsla shown = color;
  shown.a *= std::clamp(paint_.element_opacity, 0.0f, 1.0f);
  auto insert = [&](auto sprite) {
    sprite.tile = *tile;
    sprite.bounds = device;
    sprite.content_mask = ContentMask{content_mask};
    sprite.color = shown;
    next_frame_.scene.offer_and_insert(sprite);
  };
  // The sprite type must follow the flag the tile was rasterized with.
  if (subpixel) {
    insert(SubpixelSprite{});
  } else {
    insert(MonochromeSprite{});
  }
  return {};
}

}  // namespace brix

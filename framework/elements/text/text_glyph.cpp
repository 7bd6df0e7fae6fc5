/*
 * Places one glyph on the device pixel grid, gets its tile from the window's sprite atlas,
 * building it on first use, and adds a coloured sprite to the next frame's scene. The same
 * parameters ask for the raster bounds, form the atlas key and build the tile, so the three must
 * agree. Failures of the text system or atlas go back to the caller; a window without an atlas
 * stops the program.
 */
#include "framework/elements/text/text_glyph.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "framework/platform/platform_atlas.h"
#include "framework/text_system/platform_text_system.h"
#include "framework/text_system/text_system.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/atlas_tiles.h"
#include "framework/window/window.h"

namespace brix {

base::Result<void> paint_text_glyph(Window& window, Point<Pixels> origin, FontId font_id, GlyphId glyph_id,
                                    Pixels font_size, Hsla color, const ContentMask& device_mask) {
  const float s = window.scale_factor();
  const float x = origin.x.value * s;
  const float fx = std::floor(x);
  // Quarter pixels, ties going down; a glyph three quarters and more past its pixel moves to
  // the next one.
  const int variant = static_cast<int>(std::ceil(4 * (x - fx) - 0.5f));
  const float y = origin.y.value * s;
  const float fy = std::floor(y);
  // Either 0 or 1; an exact half stays on the upper pixel.
  const float ry = std::ceil((y - fy) - 0.5f);
  const std::shared_ptr<PlatformTextSystem>& text = window.text_system().text_system()->platform();
  RenderGlyphParams params{.font_id = font_id,
                           .glyph_id = glyph_id,
                           .font_size = font_size,
                           .scale_factor = s,
                           .subpixel_variant = {static_cast<uint8_t>(variant % 4), 0},
                           .text_color_flag = text->text_color_flag(color),
                           .is_emoji = false,
                           .subpixel = false};
  Bounds<DevicePixels> raster = TRY(text->glyph_raster_bounds(params));
  // Leaves before the atlas is touched, so a blank glyph takes no tile.
  if (raster.size.width.value == 0 || raster.size.height.value == 0) return {};
  const std::shared_ptr<PlatformAtlas>& atlas = window.sprite_atlas();
  if (!atlas) base::fatal("a glyph was painted in a window without a sprite atlas");
  std::optional<AtlasTile> tile =
      TRY(atlas->get_or_insert_with(AtlasKey{glyph_atlas_key(params)}, [&]() { return glyph_tile(*text, params); }));
  if (!tile) base::fatal("a glyph's atlas tile is always built");
  MonochromeSprite sprite;
  sprite.tile = *tile;
  sprite.bounds = {{fx + static_cast<float>(variant / 4) + static_cast<float>(raster.origin.x.value),
                    fy + ry + static_cast<float>(raster.origin.y.value)},
                   {static_cast<float>(raster.size.width.value), static_cast<float>(raster.size.height.value)}};
  sprite.content_mask = device_mask;
  sprite.color = color;
  sprite.color.a *= std::clamp(window.paint_state().element_opacity, 0.0f, 1.0f);
  window.next_frame().scene.offer_and_insert(sprite);
  return {};
}

}  // namespace brix

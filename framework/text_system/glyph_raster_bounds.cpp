#include <bit>

#include "framework/text_system/text_system.h"

size_t base::FxHash<brix::RenderGlyphParams>::operator()(const brix::RenderGlyphParams& params) const {
  base::FxHasher hasher;
  hasher.add_word(params.font_id.value);
  hasher.add_word(params.glyph_id);
  hasher.add_word(std::bit_cast<uint32_t>(params.font_size.value));
  hasher.add_word(std::bit_cast<uint32_t>(params.scale_factor));
  hasher.add_word(params.subpixel_variant.x | params.subpixel_variant.y << 8 | params.text_color_flag << 16 |
                  params.is_emoji << 17 | params.subpixel << 18);
  return hasher.finish();
}

namespace brix {

base::Result<Bounds<DevicePixels>> TextSystem::raster_bounds(const RenderGlyphParams& params) {
  UpgradableLockGuard guard(raster_bounds_lock_);
  if (auto found = raster_bounds_.find(params); found != raster_bounds_.end()) return found->second;
  guard.upgrade();
  Bounds<DevicePixels> bounds = TRY(platform_->glyph_raster_bounds(params));
  raster_bounds_.emplace(params, bounds);
  return bounds;
}

base::Result<RasterizedGlyph> TextSystem::rasterize_glyph(const RenderGlyphParams& params) {
  Bounds<DevicePixels> bounds = TRY(raster_bounds(params));
  return platform_->rasterize_glyph(params, bounds);
}

}  // namespace brix

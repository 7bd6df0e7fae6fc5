/*
 * A fixed table with one slot per hash value, holding a glyph's raster bounds and, later, its
 * atlas tile. Bounds go in first, since a tile is only added to a slot that already holds the same
 * glyph.
 */
#include "framework/window/glyph_cache.h"

#include <bit>

namespace brix {

GlyphCache::GlyphCache() : slots_(kSlots) {}

size_t GlyphCache::slot_of(const RenderGlyphParams& p) {
  constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
  uint64_t h = ((static_cast<uint64_t>(p.font_id.value) << 32) | p.glyph_id) * kGolden;
  uint64_t k = static_cast<uint64_t>(std::bit_cast<uint32_t>(p.font_size.value)) |
               static_cast<uint64_t>(p.subpixel_variant.x) << 32 | static_cast<uint64_t>(p.subpixel_variant.y) << 40 |
               static_cast<uint64_t>(p.text_color_flag) << 48 | static_cast<uint64_t>(p.subpixel) << 56 |
               static_cast<uint64_t>(p.is_emoji) << 57;
  h = (std::rotl(h, 26) ^ k) * kGolden;
  h = (std::rotl(h, 26) ^ std::bit_cast<uint32_t>(p.scale_factor)) * kGolden;
  // The top 12 bits give an index from 0 to 4095, which slots_ must cover.
  return static_cast<size_t>(h >> 52);
}

std::optional<GlyphCache::Found> GlyphCache::lookup(const RenderGlyphParams& params) const {
  const std::optional<Entry>& slot = slots_[slot_of(params)];
  // Different glyphs can share a slot, so the full parameters are compared.
  if (!slot || !(slot->params == params)) return std::nullopt;
  // The last field stays true for a tile of an older generation, which is itself withheld.
  Found found{slot->raster_bounds, std::nullopt, slot->tile.has_value()};
  if (slot->tile && slot->tile_generation == generation_) found.tile = slot->tile;
  return found;
}

void GlyphCache::insert_bounds(const RenderGlyphParams& params, Bounds<DevicePixels> raster_bounds) {
  // Evicts whatever glyph was here, tile included.
  slots_[slot_of(params)] = Entry{params, raster_bounds, std::nullopt, 0};
}

void GlyphCache::insert_tile(const RenderGlyphParams& params, AtlasTile tile) {
  std::optional<Entry>& slot = slots_[slot_of(params)];
  if (!slot || !(slot->params == params)) return;
  slot->tile = tile;
  slot->tile_generation = generation_;
}

}  // namespace brix

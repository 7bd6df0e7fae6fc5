#include "framework/platform/platform_atlas.h"

#include <bit>

#include "base/fx_hash.h"

namespace brix {

PlatformAtlas::~PlatformAtlas() = default;

AtlasTextureKind AtlasKey::texture_kind() const {
  if (const auto* glyph = std::get_if<AtlasGlyphKey>(&value)) {
    if (glyph->is_emoji) return AtlasTextureKind::Polychrome;
    return glyph->subpixel ? AtlasTextureKind::Subpixel : AtlasTextureKind::Monochrome;
  }
  return std::holds_alternative<AtlasSvgKey>(value) ? AtlasTextureKind::Monochrome : AtlasTextureKind::Polychrome;
}

size_t AtlasKeyHash::operator()(const AtlasKey& key) const {
  base::FxHasher hasher;
  hasher.add_word(key.value.index());
  // Floats by their bits, with -0 as +0 so that keys that compare equal hash alike.
  auto add_float = [&](float v) { hasher.add_word(std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v)); };
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, AtlasGlyphKey>) {
          hasher.add_word(k.font_id);
          hasher.add_word(k.glyph_id);
          add_float(k.font_size);
          add_float(k.scale_factor);
          hasher.add_word(uint64_t(k.subpixel_variant_x) | uint64_t(k.subpixel_variant_y) << 8 |
                          uint64_t(k.text_color_flag) << 16 | uint64_t(k.is_emoji) << 24 |
                          uint64_t(k.subpixel) << 32);
        } else if constexpr (std::is_same_v<K, AtlasSvgKey>) {
          hasher.add_bytes(k.path.view());
          hasher.add_word(uint64_t(uint32_t(k.size.width)) << 32 | uint32_t(k.size.height));
        } else {
          hasher.add_word(k.image_id);
          hasher.add_word(k.frame_index);
        }
      },
      key.value);
  return hasher.finish();
}

std::span<const uint8_t> AtlasImage::view() const {
  return std::visit([](const auto& b) { return std::span<const uint8_t>(b.data(), b.size()); }, bytes);
}

}  // namespace brix

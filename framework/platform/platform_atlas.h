#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/unique_function.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"
#include "framework/support/shared_string.h"

// The texture atlas of the renderer as the framework sees it: tiles of small raster images,
// fetched by key, produced by a callback only when the key is not cached.
namespace brix {

enum class AtlasTextureKind : uint32_t { Monochrome = 0, Polychrome = 1, Subpixel = 2 };

// A glyph raster request: the text system's glyph key, field for field. Floats compare as
// floats, so a NaN size never matches.
struct AtlasGlyphKey {
  uint64_t font_id = 0;
  uint32_t glyph_id = 0;
  float font_size = 0;
  float scale_factor = 1;
  uint8_t subpixel_variant_x = 0;
  uint8_t subpixel_variant_y = 0;
  bool text_color_flag = false;
  bool is_emoji = false;  // a colour glyph
  bool subpixel = false;
  friend bool operator==(const AtlasGlyphKey&, const AtlasGlyphKey&) = default;
};

struct AtlasSvgKey {
  SharedString path;
  Size<int32_t> size;  // device pixels
  friend bool operator==(const AtlasSvgKey&, const AtlasSvgKey&) = default;
};

struct AtlasImageKey {
  uint64_t image_id = 0;
  uint64_t frame_index = 0;
  friend bool operator==(const AtlasImageKey&, const AtlasImageKey&) = default;
};

struct AtlasKey {
  std::variant<AtlasGlyphKey, AtlasSvgKey, AtlasImageKey> value;

  // The texture kind that holds the key's tile.
  AtlasTextureKind texture_kind() const;
  friend bool operator==(const AtlasKey&, const AtlasKey&) = default;
};

struct AtlasKeyHash {
  size_t operator()(const AtlasKey& key) const;
};

// What a build callback produces: the size in device pixels and the pixel bytes, borrowed
// or owned.
struct AtlasImage {
  Size<int32_t> size;
  std::variant<std::span<const uint8_t>, std::vector<uint8_t>> bytes;

  std::span<const uint8_t> view() const;
};

using AtlasBuild = base::UniqueFunction<base::Result<std::optional<AtlasImage>>()>;

class PlatformAtlas {
 public:
  virtual ~PlatformAtlas();
  // The cached tile of `key`, or the tile of what `build` produces; nothing when `build`
  // produces nothing. Errors of `build` and of the upload are returned and cache nothing.
  // `build` runs under the atlas's lock and must not use the atlas.
  virtual base::Result<std::optional<AtlasTile>> get_or_insert_with(const AtlasKey& key, AtlasBuild build) = 0;
  // Forgets the key's tile and frees its space; a key that is not cached changes nothing.
  virtual void remove(const AtlasKey& key) = 0;
};

}  // namespace brix

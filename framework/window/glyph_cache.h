#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/color/color.h"
#include "framework/geometry/geometry.h"
#include "framework/scene/primitives.h"
#include "framework/text_system/text_run.h"

namespace brix {

// A window's memory of glyphs from frame to frame: a fixed table of slots, one glyph each,
// found by one hash. A tile is trusted only in the frame it was stored in.
class GlyphCache {
 public:
  static constexpr size_t kSlots = 4096;

  struct Found {
    Bounds<DevicePixels> raster_bounds;
    std::optional<AtlasTile> tile;  // stored in this frame
    bool had_tile = false;          // stored in any frame
  };

  GlyphCache();

  // The frame draw counts frames: tiles of earlier ones are asked for again.
  void next_frame() { ++generation_; }
  uint64_t generation() const { return generation_; }

  std::optional<Found> lookup(const RenderGlyphParams& params) const;
  // The slot of the params now holds them with these bounds and no tile.
  void insert_bounds(const RenderGlyphParams& params, Bounds<DevicePixels> raster_bounds);
  // Stores the tile when the slot still holds the params.
  void insert_tile(const RenderGlyphParams& params, AtlasTile tile);

  static size_t slot_of(const RenderGlyphParams& params);

 private:
  struct Entry {
    RenderGlyphParams params;
    Bounds<DevicePixels> raster_bounds;
    std::optional<AtlasTile> tile;
    uint64_t tile_generation = 0;
  };
  std::vector<std::optional<Entry>> slots_;
  uint64_t generation_ = 0;
};

// What the painter of one line decided for the run it is painting: the antialiasing and the
// colour flag hold while the font and the colour stay the same.
struct GlyphRunMode {
  Bounds<float> content_mask;  // device pixels
  Hsla color{};
  FontId font_id{};
  std::optional<bool> subpixel{};  // none: not decided yet
  bool text_color_flag = false;
};

}  // namespace brix

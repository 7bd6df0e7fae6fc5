#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/scene/bounds_ops.h"

namespace brix {

class Scene;

// Painted content a layer-tile record draws: a retained layer's recording, or the finished
// sub-scene of a rounded clip.
struct PaintState {
  explicit PaintState(std::unique_ptr<Scene> scene);
  ~PaintState();
  std::unique_ptr<Scene> scene;
};

struct PaintStateEntry {
  std::shared_ptr<PaintState> state;
  std::optional<SceneBounds> bounds;  // when present, only tiles this area overlaps take the entry
};
using PaintStateList = std::shared_ptr<const std::vector<PaintStateEntry>>;

// Wraps a finished scene in a one-entry paint-state list without bounds.
PaintStateList new_paint_state(Scene scene);
PaintStateList new_paint_state(std::unique_ptr<Scene> scene);

struct TileCoord {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TileCoord&, const TileCoord&) = default;
};

// A retained layer's tile set, or a record the rounded-clip split makes. Polychrome sprites
// of texture kind 1 refer to these records through their texture index.
struct LayerTileRecord {
  // A retained layer's id (0 ..= 0xFFFFFF), 0x01000000 + position for a clip's content,
  // kClipGeometryRecord for a clip's shape.
  uint32_t id = 0;
  uint32_t tile_size = 0;  // non-zero only for a retained layer's tiles
  int64_t generation = 0;
  std::vector<TileCoord> dirty_tiles{};
  // The value tiles are cleared to; a clip geometry record keeps the clip's vertical corner
  // radii here (top-left, top-right, bottom-right, bottom-left).
  float clear_color[4] = {};
  PaintStateList paint_states{};
};

inline constexpr uint32_t kClipGeometryRecord = 0xFFFFFFFF;
inline constexpr uint32_t kClipContentRecordBase = 0x01000000;
// Texture indices of polychrome sprites (kind 1) that name layer-tile records, not the atlas.
inline constexpr uint32_t kLayerTileTextureBase = 0xF0000000;
inline constexpr uint32_t kLayerTileTextureLast = 0xF0FFFFFF;
inline constexpr uint32_t kClipContentTextureBase = 0xF1000000;
inline constexpr uint32_t kLayerTileTextureKind = 1;

}  // namespace brix

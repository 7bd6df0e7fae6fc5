#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/color/color.h"
#include "framework/fast/layers/layer_tile_grid.h"
#include "framework/scene/op_list.h"

namespace brix {

class Scene;

// What a layer's repaint makes of the scene its children painted: the content in the layer's
// own coordinates, split into what its tiles hold and what is drawn live over them, and what
// the repaint cost.

struct NormalisedLayerScene {
  NormalisedLayerScene();
  ~NormalisedLayerScene();
  NormalisedLayerScene(NormalisedLayerScene&&) noexcept;
  NormalisedLayerScene& operator=(NormalisedLayerScene&&) noexcept;

  std::unique_ptr<Scene> scene;                           // finished; what the tiles hold
  std::shared_ptr<const std::vector<Primitive>> overlay;  // empty when nothing was split off
  bool has_path = false;  // the tiled part still holds a path: the layer is drawn from its scene
};

// A finished scene of `operations`, filed as painting files them.
std::unique_ptr<Scene> finished_scene_of(std::span<const SceneOp> operations);

// The painted operations moved by minus `device_offset` (the recording's scroll offset taken
// out, so that any later offset can be put back in), finished and split into tiles and
// overlay.
NormalisedLayerScene normalise_layer_scene(std::span<const SceneOp> painted, Point<float> device_offset);

// What a repaint cost against what it shows: twice the primitives painted per primitive
// visible in `visible` (at least one), 0 for an empty scene.
float layer_repaint_cost(std::span<const SceneOp> operations, const SceneBounds& visible);

// The tiles a repaint hands the renderer to produce again: only those whose content changed
// when the layer was recorded before (`before`, none when it was not) over the same
// backdrop, else all of them. A NaN in either backdrop counts as a change.
std::vector<TileCoord> repaint_dirty_tiles(const TileHashes* before, Rgba before_backdrop, const TileHashes& now,
                                           Rgba backdrop);

// Whether two backdrops differ in any component; a NaN always does.
bool backdrop_changed(Rgba before, Rgba now);

}  // namespace brix

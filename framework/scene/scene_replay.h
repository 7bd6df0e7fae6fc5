#pragma once

#include <cstddef>
#include <span>

#include "base/result.h"
#include "framework/scene/scene.h"

// Putting recorded operations into a scene again: a checked replay of a range of another
// scene, the reuse of a cached view's range in place, and a retained layer's operations
// emitted at a new offset.
namespace brix {

// Replays operations start..end of `source`, with the layers and clips open at `start`
// opened first and whatever is left open closed at the end.
base::Result<void> replay_scene_range(Scene& scene, size_t start, size_t end, const Scene& source);

// Puts operations start..end of `source` into `scene` unchanged: nothing is moved or clipped.
void reuse_range(Scene& scene, size_t start, size_t end, const Scene& source);

// Files a layer that holds nothing but primitives in one step. `operations` run from its push
// to the end of the caller's range; returns whether it was emitted and how many operations
// it consumed.
struct FlatLayerEmission {
  bool emitted = false;
  size_t consumed = 0;
};
FlatLayerEmission emit_flat_layer(Scene& scene, std::span<const SceneOp> operations);

// Emits a retained layer's recorded operations moved by (dx, dy) and cut to the window's
// content mask.
void emit_layer(Scene& scene, const DeviceContentMasks& window_mask, std::span<const SceneOp> operations, float dx,
                float dy);

// Brings into `scene` the retained-layer tile records that polychrome sprites of the range
// refer to.
void patch_operations(Scene& scene, size_t start, size_t end, const Scene& source);

// A window content mask (logical pixels) in device pixels: outward to whole pixels, and to
// the nearest 1/256 pixel for paths.
DeviceContentMasks content_mask_device(const SceneBounds& mask, float scale_factor);

}  // namespace brix

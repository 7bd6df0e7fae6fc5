#pragma once

#include <cstddef>

#include "base/result.h"
#include "framework/scene/batches.h"
#include "host/gpu/descriptors.h"

namespace brix {
class Scene;
}
namespace host::gpu {
class Context;
}

// The one walk over a scene's batches in draw order, taken by the annotated draw a capture
// tool sees and by the fast frame path alike. The walk keeps each batch's place in the
// frame's depth order and in the uploaded path tiles; what a batch draws, and how, is the
// drawer's.
namespace brix_windows {

struct PlacedBatch {
  const brix::PrimitiveBatch& batch;
  size_t count;  // the batch's records; none when its end is not past its start
  // Just above the quads drawn before the batch: the depth of every kind but quads.
  float depth;
  // Paths: the batch's tiles among the uploaded ones, which hold every path's in scene order.
  size_t path_tile_start;
  size_t path_tile_count;
};

class BatchDrawer {
 public:
  // Readies the batch; false when it drew the batch itself. Its errors end the walk as they
  // are.
  virtual base::Result<bool> prepare(const PlacedBatch&) { return true; }
  // Draws the batch; its errors end the walk, with the scene's size added.
  virtual base::Result<void> draw(const PlacedBatch& placed) = 0;

 protected:
  ~BatchDrawer() = default;
};

// Sets `viewport` with the batch's depth range: all of 0..1 for quads, which carry their own
// depth, and the batch's depth for every other kind.
void set_batch_viewport(host::gpu::Context& context, host::gpu::Viewport viewport, const PlacedBatch& placed);

// Hands the scene's batches in draw order to `drawer`; `depth_step` is the frame's depth per
// quad.
base::Result<void> draw_batches_in_order(const brix::Scene& scene, float depth_step, BatchDrawer& drawer);

}  // namespace brix_windows

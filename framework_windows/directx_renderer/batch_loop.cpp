#include "framework_windows/directx_renderer/batch_loop.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "framework/scene/scene.h"
#include "host/gpu/context.h"

namespace brix_windows {
namespace {

base::Error add_scene_size_context(base::Error error, const brix::Scene& scene) {
  return std::move(error).context(fmt::format(
      "scene too large:{} paths, {} shadows, {} quads, {} underlines, {} mono, {} subpixel, {} poly, {} surfaces",
      scene.paths.size(), scene.shadows.size(), scene.quads.size(), scene.underlines.size(),
      scene.monochrome_sprites.size(), scene.subpixel_sprites.size(), scene.polychrome_sprites.size(),
      scene.surfaces.size()));
}

size_t path_tiles_of(const brix::Scene& scene, const brix::PrimitiveBatch& batch) {
  size_t tiles = 0;
  for (size_t i = batch.start; i < batch.end; ++i) tiles += scene.paths[i].geometry->tiles.size();
  return tiles;
}

}  // namespace

void set_batch_viewport(host::gpu::Context& context, host::gpu::Viewport viewport, const PlacedBatch& placed) {
  const bool quads = placed.batch.kind == brix::BatchKind::Quads;
  viewport.min_depth = quads ? 0.0f : placed.depth;
  viewport.max_depth = quads ? 1.0f : placed.depth;
  context.set_viewports({&viewport, 1});
}

base::Result<void> draw_batches_in_order(const brix::Scene& scene, float depth_step, BatchDrawer& drawer) {
  uint32_t quads_drawn = 0;
  size_t path_tiles_drawn = 0;
  brix::BatchIterator batches(scene);
  while (std::optional<brix::PrimitiveBatch> batch = batches.next()) {
    const size_t count = batch->end > batch->start ? batch->end - batch->start : 0;
    const size_t path_tiles = batch->kind == brix::BatchKind::Paths ? path_tiles_of(scene, *batch) : 0;
    const PlacedBatch placed{*batch, count, std::min(float(quads_drawn + 1) * depth_step, 1.0f), path_tiles_drawn,
                             path_tiles};
    if (batch->kind == brix::BatchKind::Quads) quads_drawn += uint32_t(count);
    path_tiles_drawn += path_tiles;
    if (!TRY(drawer.prepare(placed))) continue;
    base::Result<void> drawn = drawer.draw(placed);
    if (!drawn.ok()) return add_scene_size_context(std::move(drawn).error(), scene);
  }
  return {};
}

}  // namespace brix_windows

#include "framework_windows/fast/layers/raster.h"

#include "framework/scene/layer_tiles.h"
#include "framework/scene/scene.h"
#include "framework/scene/surface_scenes.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/fast/frame.h"
#include "host/gpu/context.h"

namespace brix_windows {

namespace {

// The clip content record a sprite stands for: the first record with its id and no tiles.
const brix::LayerTileRecord* content_record(const brix::Scene& scene, const brix::PolychromeSprite& sprite) {
  if (sprite.tile.texture_id.index <= brix::kLayerTileTextureLast) return nullptr;
  const uint32_t id = sprite.tile.texture_id.index + 0x10000000u;
  for (const brix::LayerTileRecord& record : scene.layer_tiles) {
    if (record.id == id && record.tile_size == 0) return &record;
  }
  return nullptr;
}

base::Result<void> draw_planned_tiles(DirectXRenderer& renderer, const FrameDrawContext& context,
                                      const brix::Scene& scene, const std::vector<PlannedTile>& plan) {
  LayerTileCache& cache = renderer.fast_frame().layer_tiles;
  host::gpu::Context& device_context = *context.device_context;
  for (const PlannedTile& planned : plan) {
    const brix::LayerTileRecord& record = scene.layer_tiles.at(planned.record_index);
    brix::Scene tile_scene = brix::scene_for_layer_tile(record, planned.x, planned.y);
    auto tile = cache.tiles.find({record.id, planned.x, planned.y});
    if (tile == cache.tiles.end() || !tile->second.valid || !tile->second.texture) {
      return base::Error("a planned layer tile was not prepared");
    }
    std::shared_ptr<host::gpu::RenderTargetView> target = tile->second.render_target_view;
    auto globals = cache.globals.find(record.tile_size);
    if (globals == cache.globals.end()) return base::Error("a planned layer tile has no globals");
    device_context.set_render_target(target, nullptr);
    const float side = float(record.tile_size);
    const host::gpu::Viewport viewport{0, 0, side, side, 0.0f, 1.0f};
    device_context.set_viewports({&viewport, 1});
    if (!target) return base::Error("tile render target missing");
    device_context.clear_render_target_view(*target, record.clear_color);
    device_context.vs_set_constant_buffers(global_params_slot, {&globals->second, 1});
    device_context.ps_set_constant_buffers(global_params_slot, {&globals->second, 1});
    device_context.vs_set_constant_buffers(batch_params_slot, {&context.global_elements->batch_params_buffer, 1});
    base::Result<void> drawn = upload_scene_instances(context, renderer.pipelines(), tile_scene);
    if (drawn.ok()) drawn = draw_scene_batches(context, renderer.pipelines(), renderer, tile_scene, nullptr);
    base::Result<void> unbound = bind_fast_clip(context, renderer.fast_frame().fast_clip, nullptr);
    TRY(unbound.ok() ? std::move(drawn) : std::move(unbound));
  }
  return {};
}

}  // namespace

std::vector<brix::LayerTileRef> collect_scene_tile_refs(const brix::Scene& scene) {
  std::vector<brix::LayerTileRef> refs = brix::collect_layer_tile_refs(scene.polychrome_sprites, !scene.layer_tiles.empty());
  if (scene.layer_tiles.empty()) return refs;
  for (const brix::PolychromeSprite& sprite : scene.polychrome_sprites) {
    const brix::LayerTileRecord* record = content_record(scene, sprite);
    if (record == nullptr || !record->paint_states || record->paint_states->size() != 1) continue;
    const std::vector<brix::LayerTileRef> inner = collect_scene_tile_refs(*(*record->paint_states)[0].state->scene);
    refs.insert(refs.end(), inner.begin(), inner.end());
  }
  return refs;
}

base::Result<void> rasterize_planned_layer_tiles(DirectXRenderer& renderer, const brix::Scene& scene) {
  LayerTileCache& cache = renderer.fast_frame().layer_tiles;
  if (scene.layer_tiles.empty() && cache.empty()) return {};
  const std::optional<DirectXRendererDevices>& devices = renderer.devices();
  if (!devices) return base::Error("devices missing");
  if (!renderer.globals()) return base::Error("global elements missing");
  const FrameDrawContext context{0, 0.0f, devices->device, devices->device_context, renderer.atlas(),
                                 &*renderer.globals()};
  renderer.fast_frame().fast_clip.shapes.clear();
  const std::vector<PlannedTile> plan = cache.plan(scene.layer_tiles, collect_scene_tile_refs(scene));
  if (plan.empty()) return {};
  host::gpu::Context& device_context = *devices->device_context;
  base::Result<void> result = cache.prepare(*devices->device, scene.layer_tiles, plan, [&](uint32_t tile_size) {
    return renderer.global_params(float(tile_size), float(tile_size), 0.0f, 1);
  });
  if (result.ok()) {
    // A tile that the last frame composited may still be bound where it is about to be drawn.
    const std::shared_ptr<host::gpu::ShaderResourceView> none;
    device_context.vs_set_shader_resources(0, {&none, 1});
    device_context.ps_set_shader_resources(0, {&none, 1});
    drop_frame_target_views(renderer.fast_frame().bound_state);
    result = draw_planned_tiles(renderer, context, scene, plan);
  }
  device_context.set_render_target(nullptr, nullptr);
  if (!result.ok()) cache.clear();
  return result;
}

}  // namespace brix_windows

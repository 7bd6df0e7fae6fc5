#include "framework_windows/fast/frame.h"

#include <utility>

#include "framework/scene/batches.h"
#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_renderer/batch_loop.h"
#include "framework_windows/directx_renderer/created_object.h"
#include "framework_windows/fast/occlusion_culling.h"
#include "framework_windows/fast/rounded_clip_rendering.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

PipelineState path_tile_pipeline(const PathPipeline& path) {
  return {path.vertex_shader, path.pixel_shader, path.tiles, path.blend_state, path.depth_stencil_state};
}

void set_viewport_depth(host::gpu::Context& context, host::gpu::Viewport viewport, float min_depth, float max_depth) {
  viewport.min_depth = min_depth;
  viewport.max_depth = max_depth;
  context.set_viewports({&viewport, 1});
}

// The clip content record a polychrome batch names, when it names one.
const brix::LayerTileRecord* clip_content_record(const brix::Scene& scene, const brix::PrimitiveBatch& batch) {
  if (batch.kind != brix::BatchKind::PolychromeSprites || batch.texture_id.index <= brix::kLayerTileTextureLast ||
      scene.layer_tiles.empty()) {
    return nullptr;
  }
  const uint32_t id = batch.texture_id.index + 0x10000000u;
  for (const brix::LayerTileRecord& record : scene.layer_tiles) {
    if (record.id == id && record.tile_size == 0) return &record;
  }
  return nullptr;
}

bool names_layer_tile(const brix::PrimitiveBatch& batch) {
  return batch.texture_id.index >= brix::kLayerTileTextureBase &&
         batch.texture_id.index <= brix::kLayerTileTextureLast && batch.texture_id.kind == brix::kLayerTileTextureKind;
}

struct BatchDraw {
  InstanceDrawContext& draw;
  DirectXRenderPipelines& pipelines;
  DirectXRenderer& renderer;
  const brix::Scene& scene;
  const std::vector<Occluder>& occluders;
  const FrameDrawRegion* region;  // the rectangle a partial frame draws, or none
};

// Where a kind's instances start among the plan's items, which list quads, shadows,
// underlines, monochrome, subpixel and polychrome sprites in that order.
size_t plan_items_start(const brix::Scene& scene, brix::BatchKind kind) {
  size_t start = 0;
  for (const auto& [k, count] : {std::pair{brix::BatchKind::Quads, scene.quads.size()},
                                 {brix::BatchKind::Shadows, scene.shadows.size()},
                                 {brix::BatchKind::Underlines, scene.underlines.size()},
                                 {brix::BatchKind::MonochromeSprites, scene.monochrome_sprites.size()},
                                 {brix::BatchKind::SubpixelSprites, scene.subpixel_sprites.size()}}) {
    if (k == kind) return start;
    start += count;
  }
  return start;
}

// The runs of the batch that the occluders leave, less the instances that reach none of the
// rectangle a partial frame draws: they could not change a pixel of it.
template <class Cull>
std::vector<InstanceRun> kept_instances(const BatchDraw& b, const brix::PrimitiveBatch& batch, Cull&& cull) {
  std::vector<InstanceRun> runs = b.occluders.empty() ? std::vector<InstanceRun>{{batch.start, batch.end}}
                                                      : cull(batch.start, batch.end, b.occluders, b.scene);
  if (b.region == nullptr) return runs;
  const std::vector<PlanItem>& items = *b.region->items;
  const PlanRect& r = b.region->rect;
  const size_t first = plan_items_start(b.scene, batch.kind);
  std::vector<InstanceRun> within;
  for (const InstanceRun& run : runs) {
    size_t start = run.start;
    for (size_t i = run.start; i < run.end; ++i) {
      const PlanRect& v = items[first + i].visible;
      if (v.min_x < r.max_x && v.max_x > r.min_x && v.min_y < r.max_y && v.max_y > r.min_y) continue;
      if (start < i) within.push_back({start, i});
      start = i + 1;
    }
    if (start < run.end) within.push_back({start, run.end});
  }
  return within;
}

template <class Cull>
base::Result<void> draw_culled(BatchDraw& b, const PipelineState& pipeline, const PlacedBatch& placed, Cull&& cull) {
  const brix::PrimitiveBatch& batch = placed.batch;
  if (b.occluders.empty() && b.region == nullptr) return draw_instances(b.draw, pipeline, batch.start, placed.count);
  return draw_instance_runs(kept_instances(b, batch, cull), b.draw, pipeline);
}

// A retained layer's sprites, run by run of one tile each, from the tiles' textures with the
// tile sampler; never culled. A tile that was not rasterised draws nothing.
base::Result<void> draw_layer_tile_runs(BatchDraw& b, const brix::PrimitiveBatch& batch) {
  const LayerTileCache& cache = b.renderer.fast_frame().layer_tiles;
  const std::vector<brix::PolychromeSprite>& sprites = b.scene.polychrome_sprites;
  for (size_t start = batch.start; start < batch.end;) {
    size_t end = start + 1;
    while (end < batch.end && sprites[end].tile.tile_id == sprites[start].tile.tile_id) ++end;
    const std::shared_ptr<host::gpu::ShaderResourceView> view =
        cache.composite_view(batch.texture_id, std::span(sprites).subspan(start, end - start));
    if (view) {
      std::shared_ptr<host::gpu::SamplerState> own = std::exchange(b.draw.sampler, cache.sampler);
      base::Result<void> drawn = draw_instances(b.draw, b.pipelines.polychrome_sprite, start, end - start, view);
      b.draw.sampler = std::move(own);
      TRY(std::move(drawn));
    }
    start = end;
  }
  return {};
}

template <class Cull>
base::Result<void> draw_culled_sprites(BatchDraw& b, const PipelineState& pipeline, const PlacedBatch& placed,
                                       Cull&& cull) {
  const brix::PrimitiveBatch& batch = placed.batch;
  const std::shared_ptr<host::gpu::ShaderResourceView> view = b.renderer.sprite_texture(batch.texture_id);
  if (!view) return {};
  if (b.occluders.empty() && b.region == nullptr) {
    return draw_instances(b.draw, pipeline, batch.start, placed.count, view);
  }
  return draw_sprite_instance_runs(kept_instances(b, batch, cull), b.draw, pipeline, view);
}

base::Result<void> draw_batch(BatchDraw& b, const PlacedBatch& placed) {
  DirectXRenderPipelines& p = b.pipelines;
  const brix::PrimitiveBatch& batch = placed.batch;
  switch (batch.kind) {
    case brix::BatchKind::Shadows:
      return draw_culled(b, p.shadow, placed, cull_shadows);
    case brix::BatchKind::Quads:
      return draw_culled(b, p.quad, placed, cull_quads);
    case brix::BatchKind::Underlines:
      return draw_instances(b.draw, p.underline, batch.start, placed.count);
    case brix::BatchKind::Paths:
      return draw_instances(b.draw, path_tile_pipeline(p.path), placed.path_tile_start, placed.path_tile_count);
    case brix::BatchKind::MonochromeSprites:
      return draw_culled_sprites(b, p.monochrome_sprite, placed, cull_monochrome_sprites);
    case brix::BatchKind::SubpixelSprites:
      return draw_culled_sprites(b, p.subpixel_sprite, placed, cull_subpixel_sprites);
    case brix::BatchKind::PolychromeSprites:
      if (names_layer_tile(batch)) return draw_layer_tile_runs(b, batch);
      return draw_culled_sprites(b, p.polychrome_sprite, placed, cull_polychrome_sprites);
    case brix::BatchKind::Surfaces:
    case brix::BatchKind::NativeViews:
      return {};
  }
  return {};
}

// The fast path's batches: drawn through the bound-state cache with occlusion culling, at
// their depths in depth mode; a clip content batch draws the clip's own scene in its place.
class FastBatches final : public BatchDrawer {
 public:
  FastBatches(const FrameDrawContext& context, BatchDraw& batch_draw,
              const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view, const host::gpu::Viewport* viewport)
      : context_(context), b_(batch_draw), clip_view_(clip_view), viewport_(viewport) {}

  base::Result<bool> prepare(const PlacedBatch& placed) override {
    FastFrameState& fast = b_.renderer.fast_frame();
    if (viewport_) {
      set_batch_viewport(*context_.device_context, *viewport_, placed);
      fast.current_batch_depth = placed.depth;
    } else {
      fast.current_batch_depth.reset();
    }
    if (const brix::LayerTileRecord* record = clip_content_record(b_.scene, placed.batch)) {
      for (size_t i = placed.batch.start; i < placed.batch.end; ++i) {
        TRY(draw_rounded_clip_content(context_, b_.pipelines, b_.renderer, *record, b_.scene.polychrome_sprites[i],
                                      clip_view_));
      }
      restore_needed_ = true;
      return false;
    }
    if (restore_needed_) {
      // A clip's content filled the shared buffers with its own records: put this scene's
      // back, and this batch's viewport, which the content draw changed.
      TRY(upload_scene_instances(context_, b_.pipelines, b_.scene));
      TRY(upload_scene_paths(b_.renderer, b_.scene));
      if (viewport_) set_batch_viewport(*context_.device_context, *viewport_, placed);
      restore_needed_ = false;
    }
    TRY(bind_fast_clip(context_, fast.fast_clip, clip_view_));
    return true;
  }

  base::Result<void> draw(const PlacedBatch& placed) override { return draw_batch(b_, placed); }

 private:
  const FrameDrawContext& context_;
  BatchDraw& b_;
  const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view_;
  const host::gpu::Viewport* viewport_;  // depth mode: the bound viewport; otherwise none, left alone
  bool restore_needed_ = false;
};

}  // namespace

void adopt_device(FastClipBinding& binding, const std::shared_ptr<host::gpu::Device>& device) {
  if (binding.device == device && device) return;
  binding.device = device;
  binding.params.reset();
  binding.shapes.clear();
}

base::Result<void> bind_fast_clip(const FrameDrawContext& context, FastClipBinding& binding,
                                  const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view) {
  adopt_device(binding, context.device);
  if (clip_view) {
    if (!binding.params) {
      const FastClipParams params{1, {}};
      const host::gpu::InitialData initial{&params, 0};
      binding.params =
          TRY(made(context.device->create_buffer(
                       {sizeof params, host::gpu::Usage::immutable, host::gpu::bind_constant_buffer}, &initial),
                   "clip parameters buffer"));
    }
    context.device_context->ps_set_constant_buffers(fast_clip_params_slot, {&binding.params, 1});
    context.device_context->ps_set_shader_resources(fast_clip_shapes_slot, {&clip_view, 1});
  } else {
    const std::shared_ptr<host::gpu::Buffer> no_buffer;
    const std::shared_ptr<host::gpu::ShaderResourceView> no_view;
    context.device_context->ps_set_constant_buffers(fast_clip_params_slot, {&no_buffer, 1});
    context.device_context->ps_set_shader_resources(fast_clip_shapes_slot, {&no_view, 1});
  }
  return {};
}

base::Result<void> upload_scene_instances(const FrameDrawContext& context, DirectXRenderPipelines& pipelines,
                                          const brix::Scene& scene) {
  const auto upload = [&](InstanceBuffer& buffer, const auto& records) -> base::Result<void> {
    if (records.empty()) return {};
    return buffer.upload(*context.device, *context.device_context, records.data(), records.size());
  };
  TRY(upload(pipelines.shadow.instances, scene.shadows));
  TRY(upload(pipelines.quad.instances, scene.quads));
  TRY(upload(pipelines.underline.instances, scene.underlines));
  TRY(upload(pipelines.monochrome_sprite.instances, scene.monochrome_sprites));
  TRY(upload(pipelines.subpixel_sprite.instances, scene.subpixel_sprites));
  TRY(upload(pipelines.polychrome_sprite.instances, scene.polychrome_sprites));
  return {};
}

base::Result<void> upload_scene_paths(DirectXRenderer& renderer, const brix::Scene& scene) {
  if (scene.paths.empty()) return {};
  if (!renderer.devices()) return base::Error("devices missing");
  host::gpu::Device& device = *renderer.devices()->device;
  host::gpu::Context& context = *renderer.devices()->device_context;
  brix::PathBatch& scratch = renderer.fast_frame().path_scratch;
  scratch.tiles.clear();
  scratch.curves.clear();
  scratch.paints.clear();
  scratch.paints.reserve(scene.paths.size());
  for (const brix::Path& path : scene.paths) scratch.push(path);
  PathPipeline& path = renderer.pipelines().path;
  if (!scratch.tiles.empty()) TRY(path.tiles.upload(device, context, scratch.tiles.data(), scratch.tiles.size()));
  if (!scratch.curves.empty()) TRY(path.curves.upload(device, context, scratch.curves.data(), scratch.curves.size()));
  TRY(path.paints.upload(device, context, scratch.paints.data(), scratch.paints.size()));
  const std::shared_ptr<host::gpu::ShaderResourceView> views[] = {path.curves.view, path.paints.view};
  context.vs_set_shader_resources(path_curves_slot, views);
  context.ps_set_shader_resources(path_curves_slot, views);
  return {};
}

base::Result<bool> DirectXRenderer::draw_fast_frame(const brix::Scene& scene) {
  if (!devices_) return base::Error("devices missing");
  if (devices_->annotation != nullptr && devices_->annotation->get_status() != 0 && scene.layer_tiles.empty()) {
    return false;
  }
  FrameDrawContext context{1,
                           brix::depth_step_for_count(scene.quads.size()),
                           devices_->device,
                           devices_->device_context,
                           atlas_,
                           globals_ ? &*globals_ : nullptr};
  base::Result<void> drawn = draw_scene_batches(context, pipelines_, *this, scene, nullptr);
  TRY(bind_fast_clip(context, fast_.fast_clip, nullptr));
  TRY(std::move(drawn));
  return true;
}

base::Result<void> draw_scene_batches(const FrameDrawContext& context, DirectXRenderPipelines& pipelines,
                                      DirectXRenderer& renderer, const brix::Scene& scene,
                                      const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view) {
  if (context.global_elements == nullptr || !context.global_elements->batch_params_buffer) {
    return base::Error("batch params buffer missing");
  }
  FastFrameState& fast = renderer.fast_frame();
  drop_frame_target_views(fast.bound_state);
  std::vector<Occluder> occluders;
  if (!clip_view && !fast.overdraw_culling_disabled) {
    occluders = select_occluders(scene.quads, scene.polychrome_sprites, *context.atlas);
  }
  host::gpu::Context& device_context = *context.device_context;
  const bool depth_mode = context.depth_mode != 0;
  host::gpu::Viewport saved{};
  if (depth_mode) {
    const std::vector<host::gpu::Viewport> bound = device_context.viewports();
    if (bound.size() != 1) return base::Error("no viewport bound");
    saved = bound[0];
    if (!scene.quads.empty()) {
      set_viewport_depth(device_context, saved, 0.0f, 1.0f);
      TRY(renderer.draw_opaque_quads(scene.quads.size()));
    }
  } else {
    TRY(upload_scene_paths(renderer, scene));
  }
  drop_frame_target_views(fast.bound_state);

  InstanceDrawContext draw{device_context, fast.bound_state, context.global_elements->batch_params_buffer,
                           context.global_elements->sampler};
  const FrameDrawRegion* region = fast.draw_region && fast.draw_region->scene == &scene ? &*fast.draw_region : nullptr;
  BatchDraw batch_draw{draw, pipelines, renderer, scene, occluders, region};
  FastBatches batches(context, batch_draw, clip_view, depth_mode ? &saved : nullptr);
  TRY(draw_batches_in_order(scene, context.depth_step, batches));
  fast.current_batch_depth.reset();
  if (depth_mode) set_viewport_depth(device_context, saved, 0.0f, 1.0f);
  return {};
}

}  // namespace brix_windows

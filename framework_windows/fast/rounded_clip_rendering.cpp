#include "framework_windows/fast/rounded_clip_rendering.h"

#include "framework/scene/scene.h"
#include "host/gpu/device.h"

namespace brix_windows {
namespace {

ClipShape clip_shape(const brix::PolychromeSprite& sprite, const brix::LayerTileRecord& geometry) {
  const brix::SceneBounds& b = sprite.bounds;
  const brix::Corners<float>& r = sprite.corner_radii;
  ClipShape shape{{b.origin.x, b.origin.y, b.origin.x + b.size.width, b.origin.y + b.size.height},
                  {r.top_left, r.top_right, r.bottom_right, r.bottom_left},
                  {}};
  for (int i = 0; i < 4; ++i) shape.vertical_radii[i] = geometry.clear_color[i];
  return shape;
}

// The clip geometry texture of the whole stack, outermost clip in row 0, and its view.
base::Result<std::shared_ptr<host::gpu::ShaderResourceView>> clip_geometry_view(host::gpu::Device& device,
                                                                                const std::vector<ClipShape>& shapes) {
  const host::gpu::TextureDesc desc{3,
                                    uint32_t(shapes.size()),
                                    host::gpu::Format::rgba32_float,
                                    host::gpu::Usage::immutable,
                                    host::gpu::bind_shader_resource,
                                    host::gpu::cpu_access_none};
  const host::gpu::InitialData initial{shapes.data(), sizeof(ClipShape)};
  host::gpu::Created<host::gpu::Texture> texture = device.create_texture(desc, &initial);
  if (!host::gpu::succeeded(texture.status)) return host::gpu::status_error(texture.status);
  if (!texture.object) return base::Error("clip geometry texture");
  host::gpu::Created<host::gpu::ShaderResourceView> view = device.create_shader_resource_view(texture.object);
  if (!host::gpu::succeeded(view.status)) return host::gpu::status_error(view.status);
  if (!view.object) return base::Error("clip geometry texture");
  return std::move(view.object);
}

// Draws the content with the pushed shape on top of the stack.
base::Result<void> draw_content(const FrameDrawContext& context, DirectXRenderPipelines& pipelines,
                                DirectXRenderer& renderer, brix::Scene& content) {
  FastFrameState& fast = renderer.fast_frame();
  const std::shared_ptr<host::gpu::ShaderResourceView> view =
      TRY(clip_geometry_view(*context.device, fast.fast_clip.shapes));
  const FrameDrawContext content_context{0, context.depth_step, context.device, context.device_context, context.atlas,
                                         context.global_elements};
  const std::optional<float> depth = fast.current_batch_depth;
  host::gpu::Context& device_context = *context.device_context;
  host::gpu::Viewport saved{};
  if (depth) {
    const std::vector<host::gpu::Viewport> bound = device_context.viewports();
    if (!bound.empty()) saved = bound[0];
    if (!context.global_elements->global_params_buffer) return base::Error("global params buffer missing");
    // Quad mode 1: the content has no pre-pass, so its quads draw their opaque parts too.
    TRY(renderer.upload_global_params(context.global_elements->global_params_buffer,
                                      renderer.global_params(saved.width, saved.height, 0.0f, 1)));
    host::gpu::Viewport flat = saved;
    flat.min_depth = *depth;
    flat.max_depth = *depth;
    device_context.set_viewports({&flat, 1});
  }
  base::Result<void> drawn = upload_scene_instances(content_context, pipelines, content);
  if (drawn.ok()) {
    drawn = draw_scene_batches(content_context, pipelines, renderer, content, view);
    if (depth) {
      if (!context.global_elements->global_params_buffer) return base::Error("global params buffer missing");
      const float depth_scale = context.depth_mode != 0 ? context.depth_step : 0.0f;
      base::Result<void> restored = renderer.upload_global_params(
          context.global_elements->global_params_buffer, renderer.global_params(saved.width, saved.height, depth_scale, 0));
      device_context.set_viewports({&saved, 1});
      if (!restored.ok()) return restored;
    }
  }
  return drawn;
}

}  // namespace

base::Result<void> draw_rounded_clip_content(const FrameDrawContext& context, DirectXRenderPipelines& pipelines,
                                             DirectXRenderer& renderer, const brix::LayerTileRecord& record,
                                             const brix::PolychromeSprite& sprite,
                                             const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view) {
  if (!record.paint_states || record.paint_states->size() != 1 || !(*record.paint_states)[0].state ||
      !(*record.paint_states)[0].state->scene) {
    return base::Error("rounded clip content");
  }
  brix::Scene& content = *(*record.paint_states)[0].state->scene;
  const brix::LayerTileRecord* geometry = nullptr;
  for (const brix::LayerTileRecord& candidate : content.layer_tiles) {
    if (candidate.id == brix::kClipGeometryRecord) {
      geometry = &candidate;
      break;
    }
  }
  if (geometry == nullptr) return base::Error("rounded clip geometry");

  FastFrameState& fast = renderer.fast_frame();
  adopt_device(fast.fast_clip, context.device);
  fast.fast_clip.shapes.push_back(clip_shape(sprite, *geometry));
  // The depth of the sprite's batch belongs to the enclosing draw: the content's own batch
  // loop clears it, and the next sprite of the same batch needs it again.
  const std::optional<float> batch_depth = fast.current_batch_depth;
  base::Result<void> drawn = draw_content(context, pipelines, renderer, content);
  fast.current_batch_depth = batch_depth;
  fast.fast_clip.shapes.pop_back();
  TRY(bind_fast_clip(context, fast.fast_clip, clip_view));
  drop_frame_target_views(fast.bound_state);
  return drawn;
}

}  // namespace brix_windows

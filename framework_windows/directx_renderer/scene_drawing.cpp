/*
 * Draws one scene into the renderer's current target. DirectXRenderer::draw rasterizes planned
 * layer tiles, clears and binds the target, uploads the scene's records into one instance buffer
 * per kind, and then tries the fast frame; if that declines, the annotated path draws opaque quads
 * first and the batches after them in order. The batch draws end in draw_instance_range, which
 * tells the shaders through a small constant buffer where their range starts. Frame setup and
 * uploads must come before the draws, which only bind what is already there.
 */
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "framework/scene/batches.h"
#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_renderer/batch_loop.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/fast/dynamic_textures.h"
#include "framework_windows/fast/frame.h"
#include "framework_windows/fast/layers/raster.h"
#include "host/gpu/device.h"
#include "host/gpu/swap_chain.h"

namespace brix_windows {
namespace {

// The batch's name for a capture tool, in UTF-16; empty when it is not valid UTF-8.
std::u16string utf16(const std::string& text) {
  // Decodes one code point per turn of the loop and gives up with an empty string at the first bad
  // or cut-off sequence.
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    // The lead byte's top bits give the sequence length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x82 matches no pattern and gives 0.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return {};
    // The mask keeps the lead byte's payload bits, and each continuation byte adds six more. For
    // E2 82 AC: 0xE2 & 0x0F is 2, then 0x82, then 0x20AC, the euro sign.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = uint8_t(text[i + k]);
      if ((next >> 6) != 2) return {};
      c = (c << 6) | (next & 0x3F);
    }
    // Code points past 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper
    // bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
    if (c >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
    i += length;
  }
  return out;
}

// The annotated draw's batches: each drawn with the renderer's own draws, which bind all
// they need every time, inside a debug event that names it when a capture tool listens.
class AnnotatedBatches final : public BatchDrawer {
 public:
  // Both are borrowed and must outlive this object. A null annotation means that no events are
  // written and no names are built.
  AnnotatedBatches(DirectXRenderer& renderer, host::gpu::Annotation* annotation)
      : renderer_(renderer), annotation_(annotation) {}

  base::Result<void> draw(const PlacedBatch& placed) override {
    if (annotation_) annotation_->begin_event(utf16(placed.batch.describe()));
    // Set for each batch, as the viewport depends on where the batch is placed; the renderer's own
    // viewport is the base.
    set_batch_viewport(*renderer_.devices()->device_context, renderer_.resources()->viewport, placed);
    // The result is held back rather than passed through TRY, so that the event is closed even
    // when the draw fails.
    base::Result<void> drawn = draw_kind(placed);
    if (annotation_) annotation_->end_event();
    return drawn;
  }

 private:
  // Sends a batch to the renderer's draw for its kind. The count comes from the placed batch,
  // while the start is an index into the scene's whole array of that kind, which is how
  // upload_instances lays out the buffers.
  base::Result<void> draw_kind(const PlacedBatch& placed) {
    const brix::PrimitiveBatch& batch = placed.batch;
    switch (batch.kind) {
      case brix::BatchKind::Quads:
        return renderer_.draw_quads(batch.start, placed.count);
      case brix::BatchKind::Shadows:
        return renderer_.draw_shadows(batch.start, placed.count);
      case brix::BatchKind::Underlines:
        return renderer_.draw_underlines(batch.start, placed.count);
      case brix::BatchKind::MonochromeSprites:
        return renderer_.draw_monochrome_sprites(batch.texture_id, batch.start, placed.count);
      case brix::BatchKind::SubpixelSprites:
        return renderer_.draw_subpixel_sprites(batch.texture_id, batch.start, placed.count);
      case brix::BatchKind::PolychromeSprites:
        return renderer_.draw_polychrome_sprites(batch.texture_id, batch.start, placed.count);
      case brix::BatchKind::Paths:
        // Paths are drawn by tile, not by path, and draw_paths takes an end instead of a count: a
        // tile start of 4 with 3 tiles passes 4 and 7.
        return renderer_.draw_paths(placed.path_tile_start, placed.path_tile_start + placed.path_tile_count);
      // These kinds draw nothing on this path and count as success, so the batches after them
      // still get drawn.
      case brix::BatchKind::Surfaces:
      case brix::BatchKind::NativeViews:
        return {};
    }
    return {};
  }

  DirectXRenderer& renderer_;
  host::gpu::Annotation* annotation_;
};

}  // namespace

// Gathers the values the shaders share for a frame; nothing reaches the GPU until
// upload_global_params. The renderer's own text parameters win over the ones from
// text_rendering_params().
GlobalParams DirectXRenderer::global_params(float width, float height, float depth_scale, uint32_t quad_mode) const {
  GlobalParams params;
  const TextRenderingParams& text = text_params_ ? *text_params_ : text_rendering_params();
  std::memcpy(params.gamma_ratios, text.gamma_ratios, sizeof params.gamma_ratios);
  params.grayscale_enhanced_contrast = text.grayscale_enhanced_contrast;
  params.subpixel_enhanced_contrast = text.subpixel_enhanced_contrast;
  params.is_bgr = text.is_bgr ? 1 : 0;
  params.global_viewport_size[0] = width;
  params.global_viewport_size[1] = height;
  params.depth_scale = depth_scale;
  // The first padding word carries the quad mode, so it is not free for other use.
  // begin_frame_over_target passes 0.
  params.global_pad[0] = quad_mode;
  return params;
}

// Skips the map and copy when this buffer already holds the same bytes. That works only while
// every write to the buffer goes through here, because the comparison is with the remembered copy
// and not with the GPU's contents.
base::Result<void> DirectXRenderer::upload_global_params(const std::shared_ptr<host::gpu::Buffer>& buffer,
                                                         const GlobalParams& params) {
  GlobalParamsUpload& last = fast_.global_params;
  // The buffer is part of the comparison because a newly created one has no contents yet, even if
  // the parameters have not changed.
  if (last.buffer == buffer && std::memcmp(&last.params, &params, sizeof params) == 0) return {};
  if (!devices_) return base::Error("devices missing");
  host::gpu::Context& context = *devices_->device_context;
  const host::gpu::Mapped mapped = context.map_write_discard(*buffer);
  if (!host::gpu::succeeded(mapped.status)) {
    // Forgetting the buffer makes the next call upload again, even with equal parameters.
    last.buffer.reset();
    return host::gpu::status_error(mapped.status);
  }
  std::memcpy(mapped.data, &params, sizeof params);
  context.unmap(*buffer);
  last = {buffer, params};
  return {};
}

base::Result<void> DirectXRenderer::draw(const brix::Scene& scene, bool transparent) {
  // Runs before begin_frame, which then binds the frame's own target, viewport and constants
  // whatever the tile pass left on the context.
  TRY(rasterize_planned_layer_tiles(*this, scene));
  // The depth step depends on the number of quads in the scene. The same value must reach the
  // shader constants and the batch loop, so it is worked out once here.
  const float depth_scale = brix::depth_step_for_count(scene.quads.size());
  const std::array<float, 4> clear = transparent ? std::array<float, 4>{0, 0, 0, 0} : std::array<float, 4>{1, 1, 1, 1};
  TRY(begin_frame(clear, depth_scale));
  TRY(upload_instances(scene));
  // True means the fast path has drawn the whole frame. Otherwise the annotated path draws it from
  // the buffers just uploaded.
  if (TRY(draw_fast_frame(scene))) return {};
  return draw_annotated_batches(scene, depth_scale);
}

// Expects begin_frame and upload_instances to have run for this scene.
base::Result<void> DirectXRenderer::draw_annotated_batches(const brix::Scene& scene, float depth_scale) {
  if (!devices_) return base::Error("devices missing");
  if (!resources_) return base::Error("resources missing");
  host::gpu::Annotation* annotation = devices_->annotation;
  // With no capture tool listening the pointer is dropped, which also saves formatting and
  // converting a name for each batch.
  if (annotation != nullptr && annotation->get_status() == 0) annotation = nullptr;
  if (!scene.quads.empty()) {
    if (annotation) annotation->begin_event(utf16(fmt::format("opaque quads ({})", scene.quads.size())));
    // As with the batches, the event ends before an error is passed on.
    base::Result<void> drawn = draw_opaque_quads(scene.quads.size());
    if (annotation) annotation->end_event();
    TRY(std::move(drawn));
  }
  AnnotatedBatches batches(*this, annotation);
  TRY(draw_batches_in_order(scene, depth_scale, batches));
  // Comes after the last draw, since the depth values are undefined from here on.
  discard_depth();
  return {};
}

// Checks everything it needs before the clear, so a missing piece leaves the target as it was.
base::Result<void> DirectXRenderer::begin_frame(const std::array<float, 4>& clear_color, float depth_scale) {
  if (!resources_) return base::Error("resources missing");
  if (!devices_) return base::Error("devices missing");
  if (!globals_) return base::Error("global elements missing");
  if (!resources_->render_target_view) return base::Error("missing render target view");
  devices_->device_context->clear_render_target_view(*resources_->render_target_view, clear_color.data());
  return begin_frame_over_target(depth_scale);
}

// Sets up a frame but keeps the colours already in the target. It binds whichever view is in the
// resources at this moment, so a TargetViewExchange has to be in place before the call.
base::Result<void> DirectXRenderer::begin_frame_over_target(float depth_scale) {
  if (!resources_) return base::Error("resources missing");
  if (!devices_) return base::Error("devices missing");
  if (!globals_) return base::Error("global elements missing");
  const host::gpu::Viewport& viewport = resources_->viewport;
  TRY(upload_global_params(globals_->global_params_buffer,
                           global_params(viewport.width, viewport.height, depth_scale, 0)));
  host::gpu::Context& context = *devices_->device_context;
  if (!resources_->render_target_view) return base::Error("missing render target view");
  if (!resources_->depth_stencil_view) return base::Error("missing depth stencil view");
  // Depth starts from 0.0 each time. The clear is needed because discard_depth may have left the
  // old contents undefined.
  context.clear_depth_stencil_view(*resources_->depth_stencil_view, 0.0f);
  context.set_render_target(resources_->render_target_view, resources_->depth_stencil_view);
  context.set_viewports({&viewport, 1});
  // The array fills consecutive slots: the vertex stage gets the global parameters and, one slot
  // on, the batch parameters. The pixel stage gets only the global ones.
  const std::shared_ptr<host::gpu::Buffer> vertex_constants[] = {globals_->global_params_buffer,
                                                                 globals_->batch_params_buffer};
  context.vs_set_constant_buffers(global_params_slot, vertex_constants);
  context.ps_set_constant_buffers(global_params_slot, {&globals_->global_params_buffer, 1});
  return {};
}

// Copies whole arrays once per frame, so that batches can refer to their records by index.
base::Result<void> DirectXRenderer::upload_instances(const brix::Scene& scene) {
  if (!devices_) return base::Error("devices missing");
  host::gpu::Device& device = *devices_->device;
  host::gpu::Context& context = *devices_->device_context;
  const auto upload = [&](InstanceBuffer& buffer, const auto& records) -> base::Result<void> {
    // An empty list leaves the buffer with its earlier records, which does no harm as a draw with
    // a count of 0 returns early.
    if (records.empty()) return {};
    return buffer.upload(device, context, records.data(), records.size());
  };
  TRY(upload(pipelines_.shadow.instances, scene.shadows));
  // Serves both draw_opaque_quads and draw_quads, which read the same records with different
  // pipelines.
  TRY(upload(pipelines_.quad.instances, scene.quads));
  TRY(upload_scene_paths(*this, scene));
  TRY(upload(pipelines_.underline.instances, scene.underlines));
  TRY(upload(pipelines_.monochrome_sprite.instances, scene.monochrome_sprites));
  TRY(upload(pipelines_.subpixel_sprite.instances, scene.subpixel_sprites));
  TRY(upload(pipelines_.polychrome_sprite.instances, scene.polychrome_sprites));
  return {};
}

base::Result<void> DirectXRenderer::draw_opaque_quads(size_t quad_count) {
  if (!devices_) return base::Error("devices missing");
  if (!globals_ || !globals_->batch_params_buffer) return base::Error("batch params buffer missing");
  // Must come before the subtraction below, where 0 - 1 would wrap round to 0xFFFFFFFF.
  if (quad_count == 0) return {};
  if (pipelines_.quad.instances.capacity < quad_count) {
    return base::Error(fmt::format("DirectX instance range exceeds the {} buffer", pipelines_.quad.instances.label));
  }
  host::gpu::Context& context = *devices_->device_context;
  // Discard hands out fresh memory, so earlier draws still waiting on the GPU keep the values they
  // were issued with.
  const host::gpu::Mapped mapped = context.map_write_discard(*globals_->batch_params_buffer);
  if (!host::gpu::succeeded(mapped.status)) return host::gpu::status_error(mapped.status);
  // Here the batch parameter is the index of the last quad, 4 for five quads, whereas
  // draw_instance_range stores the index of the first record.
  const BatchParams params{uint32_t(quad_count - 1), {}};
  std::memcpy(mapped.data, &params, sizeof params);
  context.unmap(*globals_->batch_params_buffer);
  const OpaqueQuadPipeline& opaque = pipelines_.opaque_quad;
  context.vs_set_shader_resources(instances_slot, {&pipelines_.quad.instances.view, 1});
  context.ps_set_shader_resources(instances_slot, {&pipelines_.quad.instances.view, 1});
  context.set_topology(host::gpu::Topology::triangle_strip);
  context.vs_set_shader(opaque.vertex_shader);
  context.ps_set_shader(opaque.pixel_shader);
  context.set_blend_state(opaque.blend_state, 0xFFFFFFFF);
  context.set_depth_stencil_state(opaque.depth_stencil_state, 0);
  context.draw_instanced(4, uint32_t(quad_count), 0, 0);
  return {};
}

// The common end of the batch draws: it checks the range, writes the start index and binds both
// shader stages anew, so batches of different kinds can follow each other in any order.
base::Result<void> DirectXRenderer::draw_instance_range(const PipelineState& pipeline, size_t start, size_t count,
                                                        const std::shared_ptr<host::gpu::ShaderResourceView>& texture) {
  if (count == 0) return {};
  if (!devices_) return base::Error("devices missing");
  if (!globals_ || !globals_->batch_params_buffer) return base::Error("batch params buffer missing");
  // Guards against the buffer's capacity, not against the number of records uploaded for this
  // scene.
  TRY(check_instance_range(pipeline.instances.label, pipeline.instances.capacity, start, count));
  host::gpu::Context& context = *devices_->device_context;
  const host::gpu::Mapped mapped = context.map_write_discard(*globals_->batch_params_buffer);
  if (!host::gpu::succeeded(mapped.status)) return host::gpu::status_error(mapped.status);
  // The start travels in the constant buffer because Direct3D's instance ID counts from 0 whatever
  // start instance the draw is given. For start 12 and count 3 the instances are 0 to 2, and the
  // 12 has to come from here.
  const BatchParams params{uint32_t(start), {}};
  std::memcpy(mapped.data, &params, sizeof params);
  context.unmap(*globals_->batch_params_buffer);
  context.vs_set_shader_resources(instances_slot, {&pipeline.instances.view, 1});
  context.ps_set_shader_resources(instances_slot, {&pipeline.instances.view, 1});
  context.set_topology(host::gpu::Topology::triangle_strip);
  context.vs_set_shader(pipeline.vertex_shader);
  context.ps_set_shader(pipeline.pixel_shader);
  context.set_blend_state(pipeline.blend_state, 0xFFFFFFFF);
  context.set_depth_stencil_state(pipeline.depth_stencil_state, 0);
  // Only sprites pass a texture. For other kinds the sampler and texture slots keep whatever was
  // bound before.
  if (texture) {
    context.ps_set_samplers(sprite_sampler_slot, {&globals_->sampler, 1});
    context.vs_set_shader_resources(sprite_texture_slot, {&texture, 1});
    context.ps_set_shader_resources(sprite_texture_slot, {&texture, 1});
  }
  // Four vertices in a strip make the two triangles of one rectangle, repeated for each instance.
  context.draw_instanced(4, uint32_t(count), 0, 0);
  return {};
}

base::Result<void> DirectXRenderer::draw_shadows(size_t start, size_t count) {
  return draw_instance_range(pipelines_.shadow, start, count, nullptr);
}

base::Result<void> DirectXRenderer::draw_quads(size_t start, size_t count) {
  return draw_instance_range(pipelines_.quad, start, count, nullptr);
}

base::Result<void> DirectXRenderer::draw_underlines(size_t start, size_t count) {
  return draw_instance_range(pipelines_.underline, start, count, nullptr);
}

base::Result<void> DirectXRenderer::draw_paths(size_t start, size_t end) {
  // Also keeps end - start below from wrapping when the range is reversed.
  if (start >= end) return {};
  // The path pipeline holds its records in tiles instead of instances, so its parts are put
  // together as an ordinary PipelineState for the shared draw.
  PipelineState tiles{pipelines_.path.vertex_shader, pipelines_.path.pixel_shader, pipelines_.path.tiles,
                      pipelines_.path.blend_state, pipelines_.path.depth_stencil_state};
  return draw_instance_range(tiles, start, end - start, nullptr);
}

// An installed dynamic texture registry is asked first, and the atlas answers for the ids it has
// no view for.
std::shared_ptr<host::gpu::ShaderResourceView> DirectXRenderer::sprite_texture(brix::AtlasTextureId texture) {
  if (DynamicTextureRegistry* registry = DynamicTextureRegistry::installed()) {
    if (auto view = registry->lookup_view(texture)) return view;
  }
  return atlas_->texture_view(texture);
}

base::Result<void> DirectXRenderer::draw_sprites(const PipelineState& pipeline, brix::AtlasTextureId texture,
                                                 size_t start, size_t count) {
  if (count == 0) return {};
  if (!devices_) return base::Error("devices missing");
  std::shared_ptr<host::gpu::ShaderResourceView> view = sprite_texture(texture);
  // A texture without a view skips this batch and reports success, so one missing texture does not
  // stop the rest of the frame.
  if (!view) return {};
  return draw_instance_range(pipeline, start, count, view);
}

// The three sprite draws differ only in the pipeline they pass on; the texture lookup and range
// check are shared.
base::Result<void> DirectXRenderer::draw_monochrome_sprites(brix::AtlasTextureId texture, size_t start, size_t count) {
  return draw_sprites(pipelines_.monochrome_sprite, texture, start, count);
}

base::Result<void> DirectXRenderer::draw_subpixel_sprites(brix::AtlasTextureId texture, size_t start, size_t count) {
  return draw_sprites(pipelines_.subpixel_sprite, texture, start, count);
}

base::Result<void> DirectXRenderer::draw_polychrome_sprites(brix::AtlasTextureId texture, size_t start, size_t count) {
  return draw_sprites(pipelines_.polychrome_sprite, texture, start, count);
}

// A hint to the driver that the depth contents need not be kept. It is optional: without the
// context interface that offers it, or without a depth view, nothing happens and the frame is
// still complete.
void DirectXRenderer::discard_depth() {
  if (!devices_ || devices_->device_context1 == nullptr || !resources_ || !resources_->depth_stencil_view) return;
  devices_->device_context1->discard_view(*resources_->depth_stencil_view);
}

}  // namespace brix_windows

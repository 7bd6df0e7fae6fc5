#include "framework_windows/directx_renderer/bound_state_cache.h"

#include <cstring>

#include <fmt/format.h>

#include "framework_windows/directx_renderer/render_pipelines.h"
#include "framework_windows/shaders/gpu_params.h"
#include "host/gpu/status.h"

namespace brix_windows {

base::Result<void> BoundStateCache::set_batch_start(host::gpu::Context& context,
                                                    const std::shared_ptr<host::gpu::Buffer>& buffer, uint32_t value) {
  if (batch_params == buffer && batch_start == value) return {};
  batch_params.reset();
  const host::gpu::Mapped mapped = context.map_write_discard(*buffer);
  if (!host::gpu::succeeded(mapped.status)) return host::gpu::status_error(mapped.status);
  const BatchParams params{value, {}};
  std::memcpy(mapped.data, &params, sizeof params);
  context.unmap(*buffer);
  batch_params = buffer;
  batch_start = value;
  return {};
}

void BoundStateCache::bind_pipeline(host::gpu::Context& context, const PipelineState& pipeline,
                                    host::gpu::Topology wanted) {
  if (instances != pipeline.instances.view) {
    instances = pipeline.instances.view;
    context.vs_set_shader_resources(instances_slot, {&instances, 1});
    context.ps_set_shader_resources(instances_slot, {&instances, 1});
  }
  if (topology != wanted) {
    topology = wanted;
    context.set_topology(wanted);
  }
  if (vertex_shader != pipeline.vertex_shader) {
    vertex_shader = pipeline.vertex_shader;
    context.vs_set_shader(vertex_shader);
  }
  if (pixel_shader != pipeline.pixel_shader) {
    pixel_shader = pipeline.pixel_shader;
    context.ps_set_shader(pixel_shader);
  }
  if (blend_state != pipeline.blend_state) {
    blend_state = pipeline.blend_state;
    context.set_blend_state(blend_state, 0xFFFFFFFF);
  }
  if (depth_stencil_state != pipeline.depth_stencil_state) {
    depth_stencil_state = pipeline.depth_stencil_state;
    context.set_depth_stencil_state(depth_stencil_state, 0);
  }
}

void BoundStateCache::bind_sprite_texture(host::gpu::Context& context,
                                          const std::shared_ptr<host::gpu::ShaderResourceView>& view,
                                          const std::shared_ptr<host::gpu::SamplerState>& wanted) {
  if (sampler != wanted) {
    sampler = wanted;
    context.ps_set_samplers(sprite_sampler_slot, {&sampler, 1});
  }
  if (sprite_view != view) {
    sprite_view = view;
    context.vs_set_shader_resources(sprite_texture_slot, {&sprite_view, 1});
    context.ps_set_shader_resources(sprite_texture_slot, {&sprite_view, 1});
  }
}

void drop_frame_target_views(BoundStateCache& cache) { cache = BoundStateCache{}; }

base::Result<void> check_instance_range(const char* label, size_t capacity, size_t start, size_t count) {
  if (start > capacity || count > capacity - start) {
    return base::Error(fmt::format("DirectX instance range exceeds the {} buffer", label));
  }
  return {};
}

base::Result<void> draw_instances(InstanceDrawContext& draw, const PipelineState& pipeline, size_t start, size_t count,
                                  const std::shared_ptr<host::gpu::ShaderResourceView>& texture) {
  if (count == 0) return {};
  TRY(check_instance_range(pipeline.instances.label, pipeline.instances.capacity, start, count));
  TRY(draw.cache.set_batch_start(draw.context, draw.batch_params, uint32_t(start)));
  draw.cache.bind_pipeline(draw.context, pipeline, host::gpu::Topology::triangle_strip);
  if (texture) draw.cache.bind_sprite_texture(draw.context, texture, draw.sampler);
  draw.context.draw_instanced(4, uint32_t(count), 0, 0);
  return {};
}

base::Result<void> draw_instance_runs(std::span<const InstanceRun> runs, InstanceDrawContext& draw,
                                      const PipelineState& pipeline) {
  for (const InstanceRun& run : runs) {
    if (run.start >= run.end) continue;
    TRY(draw_instances(draw, pipeline, run.start, run.end - run.start));
  }
  return {};
}

base::Result<void> draw_sprite_instance_runs(std::span<const InstanceRun> runs, InstanceDrawContext& draw,
                                             const PipelineState& pipeline,
                                             const std::shared_ptr<host::gpu::ShaderResourceView>& texture) {
  for (const InstanceRun& run : runs) {
    TRY(draw_instances(draw, pipeline, run.start, run.end > run.start ? run.end - run.start : 0, texture));
  }
  return {};
}

}  // namespace brix_windows

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"
#include "host/gpu/context.h"
#include "host/gpu/objects.h"

// What the run-based draws last bound on the device context, so that a bind or a batch-start
// write that changes nothing is never issued.
namespace brix_windows {

struct PipelineState;

struct BoundStateCache {
  std::shared_ptr<host::gpu::ShaderResourceView> instances;  // t1
  host::gpu::Topology topology = host::gpu::Topology::undefined;
  std::shared_ptr<host::gpu::VertexShader> vertex_shader;
  std::shared_ptr<host::gpu::PixelShader> pixel_shader;
  std::shared_ptr<host::gpu::BlendState> blend_state;
  std::shared_ptr<host::gpu::DepthStencilState> depth_stencil_state;
  std::shared_ptr<host::gpu::SamplerState> sampler;             // s0
  std::shared_ptr<host::gpu::ShaderResourceView> sprite_view;   // t0
  std::shared_ptr<host::gpu::Buffer> batch_params;             // the buffer last written
  uint32_t batch_start = 0;                                     // the value written into it

  // Writes {value, 0, 0, 0} into `buffer` unless it already holds that value.
  base::Result<void> set_batch_start(host::gpu::Context& context, const std::shared_ptr<host::gpu::Buffer>& buffer,
                                     uint32_t value);
  void bind_pipeline(host::gpu::Context& context, const PipelineState& pipeline, host::gpu::Topology topology);
  void bind_sprite_texture(host::gpu::Context& context, const std::shared_ptr<host::gpu::ShaderResourceView>& view,
                           const std::shared_ptr<host::gpu::SamplerState>& sampler);
};

// Releases what the cache holds and clears it: someone else may have bound state since.
void drop_frame_target_views(BoundStateCache& cache);

// A half-open range of a batch's instances that survived occlusion culling.
struct InstanceRun {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const InstanceRun&, const InstanceRun&) = default;
};

// What the run-based draws are given.
struct InstanceDrawContext {
  host::gpu::Context& context;
  BoundStateCache& cache;
  std::shared_ptr<host::gpu::Buffer> batch_params;
  std::shared_ptr<host::gpu::SamplerState> sampler;
};

// Draws instances start..start+count of the pipeline's buffer, with a sprite texture at t0
// when one is given.
base::Result<void> draw_instances(InstanceDrawContext& draw, const PipelineState& pipeline, size_t start, size_t count,
                                  const std::shared_ptr<host::gpu::ShaderResourceView>& texture = nullptr);
base::Result<void> draw_instance_runs(std::span<const InstanceRun> runs, InstanceDrawContext& draw,
                                      const PipelineState& pipeline);
base::Result<void> draw_sprite_instance_runs(std::span<const InstanceRun> runs, InstanceDrawContext& draw,
                                             const PipelineState& pipeline,
                                             const std::shared_ptr<host::gpu::ShaderResourceView>& texture);

// "DirectX instance range exceeds the {label} buffer" unless start + count fits the buffer.
base::Result<void> check_instance_range(const char* label, size_t capacity, size_t start, size_t count);

}  // namespace brix_windows

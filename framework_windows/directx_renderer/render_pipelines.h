#pragma once

#include <memory>

#include "base/result.h"
#include "framework_windows/directx_renderer/instance_buffer.h"
#include "host/gpu/objects.h"

// Everything that draws scene primitives: the programs grouped into pipelines, their instance
// buffers and their blend and depth states.
namespace brix_windows {

struct PipelineState {
  std::shared_ptr<host::gpu::VertexShader> vertex_shader;
  std::shared_ptr<host::gpu::PixelShader> pixel_shader;
  InstanceBuffer instances;
  std::shared_ptr<host::gpu::BlendState> blend_state;
  std::shared_ptr<host::gpu::DepthStencilState> depth_stencil_state;
};

struct PathPipeline {
  std::shared_ptr<host::gpu::VertexShader> vertex_shader;
  std::shared_ptr<host::gpu::PixelShader> pixel_shader;
  std::shared_ptr<host::gpu::BlendState> blend_state;
  std::shared_ptr<host::gpu::DepthStencilState> depth_stencil_state;
  InstanceBuffer tiles;
  InstanceBuffer curves;
  InstanceBuffer paints;
};

// Draws the solid opaque quads of the quad pipeline's buffer, last to first, writing depth.
struct OpaqueQuadPipeline {
  std::shared_ptr<host::gpu::VertexShader> vertex_shader;
  std::shared_ptr<host::gpu::PixelShader> pixel_shader;
  std::shared_ptr<host::gpu::BlendState> blend_state;
  std::shared_ptr<host::gpu::DepthStencilState> depth_stencil_state;
};

struct DirectXRenderPipelines {
  PipelineState shadow;
  PipelineState quad;
  OpaqueQuadPipeline opaque_quad;
  PathPipeline path;
  PipelineState underline;
  PipelineState monochrome_sprite;
  PipelineState subpixel_sprite;
  PipelineState polychrome_sprite;

  // All or nothing: a failure releases what was made before it.
  static base::Result<DirectXRenderPipelines> create(host::gpu::Device& device);
};

}  // namespace brix_windows

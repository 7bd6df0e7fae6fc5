#pragma once

#include <cstdint>

#include "host/gpu/descriptors.h"
#include "host/gpu/program.h"
#include "host/gpu/software_resources.h"
#include "host/gpu/worker_pool.h"

// Draws instanced triangle strips: runs the vertex program, sets up triangles in 16.8 fixed
// point, and fills them row by row in bands over the worker pool, running the pixel program
// on lanes of pixels.
namespace host::gpu {

struct DrawSetup {
  const VertexProgram* vertex = nullptr;
  const PixelProgram* pixel = nullptr;  // none: depth only
  const StageResources* vertex_resources = nullptr;
  const StageResources* pixel_resources = nullptr;
  SoftwareTexture* color = nullptr;  // none: no colour output
  SoftwareTexture* depth = nullptr;  // none: no depth test
  Viewport viewport;
  RasterizerDesc rasterizer;
  Rect scissor;  // used when the rasteriser state enables it
  BlendDesc blend;
  DepthStencilDesc depth_stencil;
};

void draw_strips(const DrawSetup& setup, uint32_t vertices_per_instance, uint32_t instance_count,
                 uint32_t start_vertex, uint32_t start_instance, WorkerPool& pool);

}  // namespace host::gpu

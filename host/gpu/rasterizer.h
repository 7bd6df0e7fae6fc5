#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/gpu/descriptors.h"
#include "host/gpu/program.h"
#include "host/gpu/software_resources.h"
#include "host/gpu/worker_pool.h"

// Draws instanced triangle strips: runs the vertex program, sets up triangles in 16.8 fixed
// point, and fills them row by row, running the pixel program on lanes of pixels. Draws are
// set up at once and kept in a queue; the queue fills the pixels of all its draws together,
// one row band at a time over the worker pool, so that a band of the targets stays in cache
// while every draw runs over it and a frame of many draws waits for the workers only once.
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

// Draws waiting for their pixels. Each pixel sees the draws in the order they were added,
// whatever the bands and threads, so the result is the same as drawing each at once.
class DrawQueue {
 public:
  // With `wide_lanes`, draws whose pixel program has an eight-lane form are painted on eight
  // lanes; the caller asks for it only where the processor has AVX2.
  DrawQueue(WorkerPool& pool, bool wide_lanes);
  ~DrawQueue();
  DrawQueue(const DrawQueue&) = delete;
  DrawQueue& operator=(const DrawQueue&) = delete;

  // Runs the vertex program and sets up the primitives now; the pixels follow at paint(). The
  // vertex program of a large draw runs on several threads at once, for different instances.
  // The constant buffers the pixel program reads are copied now. Until paint() the targets,
  // textures and structured buffers the setup points at must stay alive and unchanged by
  // anything but the queue's own draws. A draw that reads what a queued draw writes, or
  // writes what one reads, first has the queue painted.
  void add(const DrawSetup& setup, uint32_t vertices_per_instance, uint32_t instance_count, uint32_t start_vertex,
           uint32_t start_instance);
  // Fills `rect` (clipped to the texture) with one texel of `bytes` bytes, in order with the
  // queued draws.
  void add_fill(SoftwareTexture& texture, const Rect& rect, const uint8_t* texel, uint32_t bytes);
  bool empty() const { return used_ == 0; }
  // Whether a queued draw's pixel program reads this memory (a texture or structured buffer).
  bool reads(const uint8_t* memory) const;
  // Fills the pixels of every queued draw and empties the queue.
  void paint();

 private:
  struct Queued;
  Queued& next_entry(const DrawSetup& setup);
  bool conflicts(const DrawSetup& setup) const;
  void note_memory(const DrawSetup& setup);
  void cut_bands(size_t count, int32_t top, int32_t bottom, unsigned bands, std::vector<int32_t>& cuts);

  WorkerPool& pool_;
  bool wide_lanes_;
  std::vector<std::unique_ptr<Queued>> draws_;  // entries past used_ keep their memory for reuse
  size_t used_ = 0;
  size_t primitives_ = 0;
  // Memory the queued draws read (textures, structured buffers) and write (targets).
  std::vector<const uint8_t*> read_;
  std::vector<const uint8_t*> written_;
  // Painting scratch kept with the queue rather than per thread: a context may paint its last
  // draws while the process ends, after the painting thread's own storage is gone.
  std::vector<int64_t> row_work_;
  std::vector<int32_t> cuts_;
};

}  // namespace host::gpu

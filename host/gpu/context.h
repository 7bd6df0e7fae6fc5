#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/gpu/descriptors.h"
#include "host/gpu/objects.h"
#include "host/gpu/status.h"

// The immediate context: the binding state of the pipeline and the operations on resources.
// One thread uses a context at a time.
namespace host::gpu {

enum class Topology : uint8_t { undefined, triangle_strip };

// Debug-event markers a capture tool can listen to.
class Annotation {
 public:
  virtual ~Annotation();
  // Non-zero while a capture tool listens.
  virtual int32_t get_status() = 0;
  virtual void begin_event(std::u16string_view name) = 0;
  virtual void end_event() = 0;
};

struct Mapped {
  Status status = Status::fail;
  void* data = nullptr;
};

class Context {
 public:
  virtual ~Context();

  // Output merger.
  virtual void set_render_target(std::shared_ptr<RenderTargetView> target,
                                 std::shared_ptr<DepthStencilView> depth) = 0;
  virtual void set_blend_state(std::shared_ptr<BlendState> state, uint32_t sample_mask = 0xFFFFFFFF) = 0;
  virtual void set_depth_stencil_state(std::shared_ptr<DepthStencilState> state, uint32_t stencil_ref = 0) = 0;

  // Rasteriser.
  virtual void set_viewports(std::span<const Viewport> viewports) = 0;
  virtual std::vector<Viewport> viewports() const = 0;
  virtual void set_rasterizer_state(std::shared_ptr<RasterizerState> state) = 0;
  virtual std::shared_ptr<RasterizerState> rasterizer_state() const = 0;
  virtual void set_scissor_rects(std::span<const Rect> rects) = 0;

  // Input assembly: draws take no vertex buffers, only vertex and instance ids.
  virtual void set_topology(Topology topology) = 0;

  // Programs and their resources, per stage.
  virtual void vs_set_shader(std::shared_ptr<VertexShader> shader) = 0;
  virtual void ps_set_shader(std::shared_ptr<PixelShader> shader) = 0;
  virtual void vs_set_constant_buffers(uint32_t start_slot, std::span<const std::shared_ptr<Buffer>> buffers) = 0;
  virtual void ps_set_constant_buffers(uint32_t start_slot, std::span<const std::shared_ptr<Buffer>> buffers) = 0;
  virtual void vs_set_shader_resources(uint32_t start_slot,
                                       std::span<const std::shared_ptr<ShaderResourceView>> views) = 0;
  virtual void ps_set_shader_resources(uint32_t start_slot,
                                       std::span<const std::shared_ptr<ShaderResourceView>> views) = 0;
  virtual void ps_set_samplers(uint32_t start_slot, std::span<const std::shared_ptr<SamplerState>> samplers) = 0;

  // Maps a dynamic buffer for writing; its old contents are given up.
  virtual Mapped map_write_discard(Buffer& buffer) = 0;
  virtual void unmap(Buffer& buffer) = 0;
  // Replaces a box of a default-usage texture (row pitch in bytes), or a whole buffer.
  virtual void update_subresource(Texture& texture, const Box* box, const void* data, uint32_t row_pitch) = 0;
  virtual void update_subresource(Buffer& buffer, const void* data) = 0;
  virtual void copy_resource(Texture& dest, const Texture& source) = 0;
  virtual void copy_subresource_region(Texture& dest, uint32_t x, uint32_t y, const Texture& source,
                                       const Box* box) = 0;

  virtual void clear_render_target_view(RenderTargetView& view, const float color[4]) = 0;
  virtual void clear_depth_stencil_view(DepthStencilView& view, float depth) = 0;
  // Clears the rectangles (all of the view when there are none); the scissor does not apply.
  virtual void clear_view(RenderTargetView& view, const float color[4], std::span<const Rect> rects) = 0;
  // Gives up the contents of a view.
  virtual void discard_view(DepthStencilView& view) = 0;
  virtual void discard_view(RenderTargetView& view) = 0;

  virtual void draw_instanced(uint32_t vertices_per_instance, uint32_t instance_count, uint32_t start_vertex,
                              uint32_t start_instance) = 0;

  // Unbinds everything and restores the default states.
  virtual void clear_state() = 0;
  virtual void flush() = 0;

  // The extended interface (clear_view, discard_view) and the annotation interface, or null
  // when the context does not offer them.
  virtual Context* extended() = 0;
  virtual Annotation* annotation() = 0;

  // A copy of a texture's texels, rows packed tightly: for tests and for presenting.
  virtual std::vector<uint8_t> read_texture(const Texture& texture) = 0;
};

}  // namespace host::gpu

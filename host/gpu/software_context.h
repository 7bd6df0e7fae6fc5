/*
 * Declares the context that holds the bound pipeline state and runs drawing on the processor
 * through a DrawQueue. State is held by shared pointers, so a caller may drop its own handles
 * after binding. Drawing and clearing may be put off, and code outside the class that reads or
 * replaces the same memory directly must call paint_queued_draws first. The members carry no lock,
 * so callers have to keep calls on one context from overlapping.
 */
#pragma once

#include <memory>
#include <vector>

#include "host/gpu/context.h"
#include "host/gpu/device_core.h"
#include "host/gpu/rasterizer.h"

namespace host::gpu {

// One object serves as base context, extended context and annotation interface; extended() and
// annotation() hand out this same object or null, so those pointers are valid no longer than the
// context.
class SoftwareContext final : public Context, public Annotation {
 public:
  explicit SoftwareContext(std::shared_ptr<DeviceCore> core);
  ~SoftwareContext() override;

  void set_render_target(std::shared_ptr<RenderTargetView> target, std::shared_ptr<DepthStencilView> depth) override;
  void set_blend_state(std::shared_ptr<BlendState> state, uint32_t sample_mask) override;
  void set_depth_stencil_state(std::shared_ptr<DepthStencilState> state, uint32_t stencil_ref) override;
  void set_viewports(std::span<const Viewport> viewports) override;
  // Returns a copy of the list last set, so a caller can save the viewports, draw with its own and
  // set them back.
  std::vector<Viewport> viewports() const override { return viewports_; }
  void set_rasterizer_state(std::shared_ptr<RasterizerState> state) override;
  std::shared_ptr<RasterizerState> rasterizer_state() const override { return rasterizer_; }
  void set_scissor_rects(std::span<const Rect> rects) override;
  // Unlike the other setters, this one leaves no entry in the call record.
  void set_topology(Topology topology) override { topology_ = topology; }
  void vs_set_shader(std::shared_ptr<VertexShader> shader) override;
  void ps_set_shader(std::shared_ptr<PixelShader> shader) override;
  void vs_set_constant_buffers(uint32_t start_slot, std::span<const std::shared_ptr<Buffer>> buffers) override;
  void ps_set_constant_buffers(uint32_t start_slot, std::span<const std::shared_ptr<Buffer>> buffers) override;
  void vs_set_shader_resources(uint32_t start_slot, std::span<const std::shared_ptr<ShaderResourceView>> views) override;
  void ps_set_shader_resources(uint32_t start_slot, std::span<const std::shared_ptr<ShaderResourceView>> views) override;
  void ps_set_samplers(uint32_t start_slot, std::span<const std::shared_ptr<SamplerState>> samplers) override;

  // The returned data pointer is null unless the status is ok, so check the status before writing.
  Mapped map_write_discard(Buffer& buffer) override;
  void unmap(Buffer& buffer) override;
  void update_subresource(Texture& texture, const Box* box, const void* data, uint32_t row_pitch) override;
  void update_subresource(Buffer& buffer, const void* data) override;
  void copy_resource(Texture& dest, const Texture& source) override;
  void copy_subresource_region(Texture& dest, uint32_t x, uint32_t y, const Texture& source, const Box* box) override;
  void clear_render_target_view(RenderTargetView& view, const float color[4]) override;
  void clear_depth_stencil_view(DepthStencilView& view, float depth) override;
  void clear_view(RenderTargetView& view, const float color[4], std::span<const Rect> rects) override;
  void discard_view(DepthStencilView& view) override;
  void discard_view(RenderTargetView& view) override;
  void draw_instanced(uint32_t vertices_per_instance, uint32_t instance_count, uint32_t start_vertex,
                      uint32_t start_instance) override;
  void clear_state() override;
  void flush() override;
  Context* extended() override;
  Annotation* annotation() override;
  std::vector<uint8_t> read_texture(const Texture& texture) override;

  int32_t get_status() override;
  void begin_event(std::u16string_view name) override;
  void end_event() override;

  // Fills the pixels of the draws still queued: before anything reads or replaces memory the
  // draws write, such as a present of the swap chain.
  void paint_queued_draws();

 private:
  // What one shader stage has bound; a null pointer is an empty slot. Assigning Stage{} unbinds
  // everything, as clear_state does. No setter fills the samplers of the vertex stage, so vertex
  // programs see default ones.
  struct Stage {
    std::shared_ptr<Buffer> constants[constant_buffer_slots];
    std::shared_ptr<ShaderResourceView> resources[resource_slots];
    std::shared_ptr<SamplerState> samplers[sampler_slots];
  };
  // Static because it depends on nothing but its arguments. The pointers it writes do not keep
  // their objects alive.
  static void resolve(const Stage& stage, StageResources& out);
  // Fills are queued with the draws, so that they too run band by band.
  void fill_rect(const std::shared_ptr<Texture>& texture, const uint8_t* texel, const Rect& rect);
  // Encodes the colour in the format of the view's texture, then queues the fill through the
  // overload above.
  void fill_rect(RenderTargetView& view, const float color[4], const Rect& rect);

  // Declared ahead of queue_, which is constructed from its pool; members are destroyed in
  // reverse, so the core is also still there when the queue goes.
  std::shared_ptr<DeviceCore> core_;
  std::shared_ptr<RenderTargetView> target_;
  std::shared_ptr<DepthStencilView> depth_;
  std::shared_ptr<BlendState> blend_;
  std::shared_ptr<DepthStencilState> depth_stencil_;
  std::shared_ptr<RasterizerState> rasterizer_;
  std::vector<Viewport> viewports_;
  std::vector<Rect> scissors_;
  // While undefined, draws are recorded but dropped.
  Topology topology_ = Topology::undefined;
  std::shared_ptr<VertexShader> vertex_shader_;
  std::shared_ptr<PixelShader> pixel_shader_;
  Stage vertex_stage_;
  Stage pixel_stage_;
  // Holds raw pointers into textures and buffers. Whenever it may hold work, queued_objects_ must
  // not be cleared before it has been painted.
  DrawQueue queue_;
  // The objects the queued draws use, kept alive until they are painted.
  std::vector<std::shared_ptr<const void>> queued_objects_;
};

}  // namespace host::gpu

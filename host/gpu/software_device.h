#pragma once

#include <memory>

#include "host/gpu/device.h"
#include "host/gpu/device_core.h"

namespace host::gpu {

class SoftwareDevice final : public Device {
 public:
  SoftwareDevice(FeatureLevel level, const AdapterDesc& adapter, DeviceOptions options);
  ~SoftwareDevice() override;

  FeatureLevel feature_level() const override { return level_; }
  Status check_structured_buffers(bool& supported) const override;

  Created<Texture> create_texture(const TextureDesc& desc, const InitialData* initial) override;
  Created<Buffer> create_buffer(const BufferDesc& desc, const InitialData* initial) override;
  Created<ShaderResourceView> create_shader_resource_view(const std::shared_ptr<Texture>& texture) override;
  Created<ShaderResourceView> create_shader_resource_view(const std::shared_ptr<Buffer>& buffer) override;
  Created<RenderTargetView> create_render_target_view(const std::shared_ptr<Texture>& texture) override;
  Created<DepthStencilView> create_depth_stencil_view(const std::shared_ptr<Texture>& texture) override;
  Created<SamplerState> create_sampler_state(const SamplerDesc& desc) override;
  Created<BlendState> create_blend_state(const BlendDesc& desc) override;
  Created<DepthStencilState> create_depth_stencil_state(const DepthStencilDesc& desc) override;
  Created<RasterizerState> create_rasterizer_state(const RasterizerDesc& desc) override;
  Created<VertexShader> create_vertex_shader(ProgramId program) override;
  Created<PixelShader> create_pixel_shader(ProgramId program) override;

  Status removed_reason() const override { return core_->control.removed_reason(); }
  uint64_t register_device_removed(base::UniqueFunction<void()> listener) override {
    return core_->control.add_removal_listener(std::move(listener));
  }
  void unregister_device_removed(uint64_t cookie) override { core_->control.remove_removal_listener(cookie); }
  const std::shared_ptr<Context>& immediate_context() override { return context_; }
  TestControl& test_control() override { return core_->control; }

 private:
  // The status a create call ends with before any checking of its arguments: removal or an
  // injected fault. `no_object` is set when the fault asks for success without an object.
  Status precheck(Call call, bool& no_object);
  template <class T, class Make>
  Created<T> create(Call call, Make&& make);

  FeatureLevel level_;
  AdapterDesc adapter_;
  std::shared_ptr<DeviceCore> core_;
  std::shared_ptr<Context> context_;
};

}  // namespace host::gpu

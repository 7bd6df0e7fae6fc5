#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "host/gpu/adapter.h"
#include "host/gpu/context.h"
#include "host/gpu/descriptors.h"
#include "host/gpu/objects.h"
#include "host/gpu/program.h"
#include "host/gpu/status.h"
#include "host/gpu/test_control.h"

// The graphics device: creates resources, views, states and shaders. Creation is safe from
// any thread; the immediate context belongs to one thread at a time.
namespace host::gpu {

class Device {
 public:
  virtual ~Device();

  virtual FeatureLevel feature_level() const = 0;
  // Whether shader programs may read structured buffers (the status says if the query worked).
  virtual Status check_structured_buffers(bool& supported) const = 0;

  virtual Created<Texture> create_texture(const TextureDesc& desc, const InitialData* initial) = 0;
  virtual Created<Buffer> create_buffer(const BufferDesc& desc, const InitialData* initial) = 0;
  virtual Created<ShaderResourceView> create_shader_resource_view(const std::shared_ptr<Texture>& texture) = 0;
  virtual Created<ShaderResourceView> create_shader_resource_view(const std::shared_ptr<Buffer>& buffer) = 0;
  virtual Created<RenderTargetView> create_render_target_view(const std::shared_ptr<Texture>& texture) = 0;
  virtual Created<DepthStencilView> create_depth_stencil_view(const std::shared_ptr<Texture>& texture) = 0;
  virtual Created<SamplerState> create_sampler_state(const SamplerDesc& desc) = 0;
  virtual Created<BlendState> create_blend_state(const BlendDesc& desc) = 0;
  virtual Created<DepthStencilState> create_depth_stencil_state(const DepthStencilDesc& desc) = 0;
  virtual Created<RasterizerState> create_rasterizer_state(const RasterizerDesc& desc) = 0;
  virtual Created<VertexShader> create_vertex_shader(ProgramId program) = 0;
  virtual Created<PixelShader> create_pixel_shader(ProgramId program) = 0;

  // Status::ok while the device works, else why it was removed. Safe from any thread.
  virtual Status removed_reason() const = 0;
  // Calls `listener` once when the device is removed (on the thread that removes it); the
  // cookie unregisters it. Safe from any thread.
  virtual uint64_t register_device_removed(base::UniqueFunction<void()> listener) = 0;
  virtual void unregister_device_removed(uint64_t cookie) = 0;

  virtual const std::shared_ptr<Context>& immediate_context() = 0;
  virtual TestControl& test_control() = 0;
};

struct DeviceOptions {
  std::shared_ptr<const ProgramLibrary> programs;
  // Threads that draw row bands; 0 means one per core, up to 8; 1 draws on the calling thread.
  unsigned draw_threads = 0;
  // Pixel programs that have an eight-lane form run on eight AVX2 lanes where the processor
  // has AVX2; false keeps every draw on four lanes. The pixels are the same either way.
  bool wide_lanes = true;
};

struct CreatedDevice {
  Status status = Status::fail;
  std::shared_ptr<Device> device;
  std::shared_ptr<Context> context;
  FeatureLevel feature_level = FeatureLevel::level_10_1;
};

// Creates a device on the adapter at the first of `levels` it offers.
CreatedDevice create_device(const AdapterDesc& adapter, std::span<const FeatureLevel> levels, DeviceOptions options);

}  // namespace host::gpu

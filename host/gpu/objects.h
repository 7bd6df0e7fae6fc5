#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu/descriptors.h"

// The device's counted objects. Each is shared: whoever binds or views an object holds a
// reference to it, as the renderer's release-order rules expect.
namespace host::gpu {

// Program ids name the shader programs a ProgramLibrary holds.
using ProgramId = uint32_t;

class DeviceChild {
 public:
  explicit DeviceChild(uint64_t id) : id_(id) {}
  virtual ~DeviceChild();
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;

  // Unique among the objects of one process, for logs and call records.
  uint64_t id() const { return id_; }

 private:
  uint64_t id_;
};

class Texture : public DeviceChild {
 public:
  Texture(uint64_t id, const TextureDesc& desc) : DeviceChild(id), desc_(desc) {}
  const TextureDesc& desc() const { return desc_; }

 private:
  TextureDesc desc_;
};

class Buffer : public DeviceChild {
 public:
  Buffer(uint64_t id, const BufferDesc& desc) : DeviceChild(id), desc_(desc) {}
  const BufferDesc& desc() const { return desc_; }

 private:
  BufferDesc desc_;
};

// A view of a whole texture or a whole structured buffer; exactly one of the two is set.
class ShaderResourceView : public DeviceChild {
 public:
  ShaderResourceView(uint64_t id, std::shared_ptr<Texture> texture, std::shared_ptr<Buffer> buffer)
      : DeviceChild(id), texture_(std::move(texture)), buffer_(std::move(buffer)) {}
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  const std::shared_ptr<Buffer>& buffer() const { return buffer_; }

 private:
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<Buffer> buffer_;
};

class RenderTargetView : public DeviceChild {
 public:
  RenderTargetView(uint64_t id, std::shared_ptr<Texture> texture) : DeviceChild(id), texture_(std::move(texture)) {}
  const std::shared_ptr<Texture>& texture() const { return texture_; }

 private:
  std::shared_ptr<Texture> texture_;
};

class DepthStencilView : public DeviceChild {
 public:
  DepthStencilView(uint64_t id, std::shared_ptr<Texture> texture) : DeviceChild(id), texture_(std::move(texture)) {}
  const std::shared_ptr<Texture>& texture() const { return texture_; }

 private:
  std::shared_ptr<Texture> texture_;
};

// A state object: an immutable description.
template <class Desc, int Tag>
class StateObject : public DeviceChild {
 public:
  StateObject(uint64_t id, const Desc& desc) : DeviceChild(id), desc_(desc) {}
  const Desc& desc() const { return desc_; }

 private:
  Desc desc_;
};

using SamplerState = StateObject<SamplerDesc, 0>;
using BlendState = StateObject<BlendDesc, 1>;
using DepthStencilState = StateObject<DepthStencilDesc, 2>;
using RasterizerState = StateObject<RasterizerDesc, 3>;

// A program of the device's program library, made ready for one stage.
template <int Stage>
class Shader : public DeviceChild {
 public:
  Shader(uint64_t id, ProgramId program) : DeviceChild(id), program_(program) {}
  ProgramId program() const { return program_; }

 private:
  ProgramId program_;
};

using VertexShader = Shader<0>;
using PixelShader = Shader<1>;

}  // namespace host::gpu

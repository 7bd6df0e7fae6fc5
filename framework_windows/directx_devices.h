#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "framework/platform/platform_window.h"

namespace host::gpu {
class Adapter;
class Annotation;
class Context;
class Device;
class Factory;
}  // namespace host::gpu

// The process's graphics device and the objects around it; what other code asks about the
// adapter and about text contrast.
namespace brix_windows {

struct DirectXDevices {
  std::shared_ptr<host::gpu::Adapter> adapter;
  std::shared_ptr<host::gpu::Factory> dxgi_factory;
  std::shared_ptr<host::gpu::Device> device;
  std::shared_ptr<host::gpu::Context> device_context;

  // A device on the machine's first adapter that can run the renderer.
  static base::Result<DirectXDevices> create();
  // The same over the adapters of `factory`, in their order.
  static base::Result<DirectXDevices> create_with(std::shared_ptr<host::gpu::Factory> factory);
};

// One renderer's share of the devices.
struct DirectXRendererDevices {
  std::shared_ptr<host::gpu::Adapter> adapter;
  std::shared_ptr<host::gpu::Factory> dxgi_factory;
  std::shared_ptr<host::gpu::Device> device;
  std::shared_ptr<host::gpu::Context> device_context;
  // The context's extended interface, or null.
  host::gpu::Context* device_context1 = nullptr;
  // The device as composition takes it; null while composition is disabled.
  std::shared_ptr<host::gpu::Device> dxgi_device;
  host::gpu::Annotation* annotation = nullptr;

  static base::Result<DirectXRendererDevices> create(const DirectXDevices& devices, bool composition_disabled);
};

using GpuDescription = brix::GpuDescription;

// The adapter of a renderer's devices; "devices missing" when the renderer has none.
base::Result<GpuDescription> gpu_driver_info(const DirectXRendererDevices* devices);

// An adapter's name: its UTF-16 description with NULs trimmed from both ends, unpaired
// surrogates as U+FFFD, in UTF-8.
std::string adapter_name(const std::array<char16_t, 128>& description);

struct TextRenderingParams {
  float gamma_ratios[4] = {};
  float grayscale_enhanced_contrast = 0;
  float subpixel_enhanced_contrast = 0;
  bool is_bgr = false;
};

// The parameters for a display gamma and the system's contrast settings.
TextRenderingParams text_rendering_params_for(float gamma, float grayscale_enhanced_contrast,
                                              float subpixel_enhanced_contrast, bool is_bgr);
// The process's parameters, worked out once on first use.
const TextRenderingParams& text_rendering_params();

}  // namespace brix_windows

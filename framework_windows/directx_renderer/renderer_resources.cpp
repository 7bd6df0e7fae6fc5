/*
 * Builds the GPU objects a DirectX renderer draws into and shows, on devices the caller already
 * holds. create_resources makes a swap chain and hands it to create_targets for the views, while
 * DirectXGlobalElements::create makes the constant buffers and the sampler that draws share. With
 * composition, create_renderer_composition makes the visual first and show_swap_chain then puts
 * the swap chain into it. A creation step that fails returns at once through TRY, and the
 * half-filled result is dropped.
 */
#include "framework_windows/directx_renderer/renderer_resources.h"

#include "framework_windows/directx_renderer/created_object.h"
#include "host/gpu/composition.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/swap_chain.h"

namespace brix_windows {

DirectXResources::DirectXResources() = default;
DirectXResources::~DirectXResources() = default;
DirectXResources::DirectXResources(DirectXResources&&) noexcept = default;
DirectXResources& DirectXResources::operator=(DirectXResources&&) noexcept = default;

// The starting point for both kinds of swap chain: create_resources overrides the scaling and the
// alpha mode when it presents straight to a window.
host::gpu::SwapChainDesc composition_swap_chain_desc(uint32_t width, uint32_t height, host::gpu::SwapEffect effect) {
  host::gpu::SwapChainDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = host::gpu::Format::bgra8_unorm;
  desc.buffer_count = 3;
  desc.scaling = host::gpu::Scaling::stretch;
  desc.swap_effect = effect;
  // Colours count as already multiplied by alpha, so a pixel cleared to {0, 0, 0, 0} adds nothing
  // to what lies behind it.
  desc.alpha_mode = host::gpu::AlphaMode::premultiplied;
  return desc;
}

// The size is taken on trust, not read from the swap chain. It must be the size of the chain's
// buffers, because Direct3D needs the colour and depth views bound together to match.
base::Result<RenderTargets> create_targets(const DirectXRendererDevices& devices, host::gpu::SwapChain& swap_chain,
                                           uint32_t width, uint32_t height) {
  RenderTargets out;
  out.back_buffer = TRY(made(swap_chain.get_buffer(0), "back buffer"));
  out.render_target_view = TRY(made(devices.device->create_render_target_view(out.back_buffer), "render target view"));
  const host::gpu::TextureDesc depth{width,
                                     height,
                                     host::gpu::Format::d32_float,
                                     host::gpu::Usage::default_usage,
                                     host::gpu::bind_depth_stencil,
                                     host::gpu::cpu_access_none};
  out.depth_texture = TRY(made(devices.device->create_texture(depth, nullptr), "depth texture"));
  out.depth_stencil_view =
      TRY(made(devices.device->create_depth_stencil_view(out.depth_texture), "depth stencil view"));
  // Covers the whole target with depth 0 to 1. The renderer keeps it: each frame sets it again and
  // passes its width and height to the shaders.
  out.viewport = {0, 0, float(width), float(height), 0.0f, 1.0f};
  devices.device_context->set_viewports({&out.viewport, 1});
  return out;
}

base::Result<DirectXResources> create_resources(const DirectXRendererDevices& devices, uint32_t width,
                                                uint32_t height,
                                                const std::shared_ptr<host::gpu::PresentTarget>& window,
                                                bool composition_disabled) {
  host::gpu::SwapChainDesc desc = composition_swap_chain_desc(width, height, host::gpu::SwapEffect::flip_discard);
  DirectXResources out;
  // Only this branch uses the window. A composition swap chain belongs to no window until
  // show_swap_chain attaches it to a visual.
  if (composition_disabled) {
    desc.scaling = host::gpu::Scaling::none;
    desc.alpha_mode = host::gpu::AlphaMode::ignore;
    out.swap_chain =
        TRY(made(devices.dxgi_factory->create_swap_chain_for_window(devices.device, window, desc), "swap chain"));
  } else {
    out.swap_chain =
        TRY(made(devices.dxgi_factory->create_swap_chain_for_composition(devices.device, desc), "swap chain"));
  }
  RenderTargets targets = TRY(create_targets(devices, *out.swap_chain, width, height));
  out.back_buffer = std::move(targets.back_buffer);
  out.render_target_view = std::move(targets.render_target_view);
  out.depth_texture = std::move(targets.depth_texture);
  out.depth_stencil_view = std::move(targets.depth_stencil_view);
  out.viewport = targets.viewport;
  const host::gpu::RasterizerDesc rasterizer{host::gpu::CullMode::none, true, false};
  // The state is not kept in the result: it stays bound on the context, and the instanced draws
  // rely on that, since they set every other state but this one.
  devices.device_context->set_rasterizer_state(
      TRY(made(devices.device->create_rasterizer_state(rasterizer), "rasterizer state")));
  return out;
}

base::Result<DirectXGlobalElements> DirectXGlobalElements::create(host::gpu::Device& device) {
  // Dynamic and CPU-writable because the renderer rewrites these buffers with map_write_discard.
  // They start without contents. Direct3D 11 wants constant buffer sizes in multiples of 16 bytes,
  // so a new field in either struct must keep to that.
  const auto constants = [&](uint32_t bytes) {
    return made(device.create_buffer({bytes, host::gpu::Usage::dynamic, host::gpu::bind_constant_buffer,
                                      host::gpu::cpu_access_write, false, 0},
                                     nullptr),
                "constant buffer");
  };
  DirectXGlobalElements out;
  out.global_params_buffer = TRY(constants(sizeof(GlobalParams)));
  out.batch_params_buffer = TRY(constants(sizeof(BatchParams)));
  out.sampler = TRY(made(device.create_sampler_state(
                             {host::gpu::Filter::linear, host::gpu::AddressMode::wrap, host::gpu::AddressMode::wrap}),
                         "sampler state"));
  return out;
}

base::Result<RendererComposition> create_renderer_composition(const std::shared_ptr<host::gpu::Device>& dxgi_device,
                                                              const std::shared_ptr<host::gpu::PresentTarget>& window) {
  RendererComposition out;
  // The target and the visual both come from this device, so it is made first.
  out.comp_device = TRY(made(host::gpu::create_composition_device(dxgi_device), "composition device"));
  out.comp_target = TRY(made(out.comp_device->create_target_for_window(window), "composition target"));
  out.root_visual = TRY(made(out.comp_device->create_visual(), "composition visual"));
  return out;
}

base::Result<void> show_swap_chain(RendererComposition& composition,
                                   const std::shared_ptr<host::gpu::SwapChain>& swap_chain) {
  const host::gpu::Status content = composition.root_visual->set_content(swap_chain);
  if (!host::gpu::succeeded(content)) return host::gpu::status_error(content);
  composition.comp_target->set_root(composition.root_visual);
  // Composition changes gather on the device and take effect together at the commit; without it
  // the new content and root would not appear.
  const host::gpu::Status committed = composition.comp_device->commit();
  if (!host::gpu::succeeded(committed)) return host::gpu::status_error(committed);
  return {};
}

}  // namespace brix_windows

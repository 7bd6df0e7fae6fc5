#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/swap_chain.h"

// The swap chain, targets and composition objects a renderer makes at creation, at a resize
// and after a device loss.
namespace brix_windows {

struct RenderTargets {
  std::shared_ptr<host::gpu::Texture> back_buffer;
  std::shared_ptr<host::gpu::RenderTargetView> render_target_view;
  std::shared_ptr<host::gpu::Texture> depth_texture;
  std::shared_ptr<host::gpu::DepthStencilView> depth_stencil_view;
  host::gpu::Viewport viewport;
};

// Three BGRA8 buffers of the size that composition stretches and blends as premultiplied.
host::gpu::SwapChainDesc composition_swap_chain_desc(uint32_t width, uint32_t height, host::gpu::SwapEffect effect);

// Views on the swap chain's buffer 0 and a depth texture of the size; sets the viewport.
base::Result<RenderTargets> create_targets(const DirectXRendererDevices& devices, host::gpu::SwapChain& swap_chain,
                                           uint32_t width, uint32_t height);
// The swap chain (for composition, or for the window when composition is disabled), its
// targets, and the rasterizer state set on the context.
base::Result<DirectXResources> create_resources(const DirectXRendererDevices& devices, uint32_t width,
                                                uint32_t height,
                                                const std::shared_ptr<host::gpu::PresentTarget>& window,
                                                bool composition_disabled);
base::Result<RendererComposition> create_renderer_composition(const std::shared_ptr<host::gpu::Device>& dxgi_device,
                                                              const std::shared_ptr<host::gpu::PresentTarget>& window);
// The swap chain becomes the root visual's content and the visual the target's root; commits.
base::Result<void> show_swap_chain(RendererComposition& composition,
                                   const std::shared_ptr<host::gpu::SwapChain>& swap_chain);

}  // namespace brix_windows

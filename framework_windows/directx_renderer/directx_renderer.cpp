#include "framework_windows/directx_renderer/directx_renderer.h"

#include <optional>

#include "base/env_switch.h"
#include "base/log.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_renderer/renderer_resources.h"
#include "framework_windows/fast/dynamic_textures.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/window_present_target.h"
#include "host/gpu/composition.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/swap_chain.h"

namespace brix_windows {
namespace {

// "0" off, "1" on; anything else (unset included) on only for a software adapter.
bool renderer_switch_on(const char* variable, const host::gpu::Adapter* adapter) {
  if (std::optional<bool> set = base::env_switch(variable, {"1"}, {"0"})) return *set;
  host::gpu::AdapterDesc desc;
  if (adapter == nullptr || !host::gpu::succeeded(adapter->get_desc(desc))) return false;
  return (desc.flags & host::gpu::adapter_flag_software) != 0 || (desc.vendor_id == 0x1414 && desc.device_id == 0x8C);
}

// The context each step's error is given. A rebuild names some of its steps apart from a
// creation, and passes composition errors on as they are.
struct DeviceSetupSteps {
  const char* devices;
  const char* global_elements;
  const char* pipelines;
  const char* composition;      // none: no context
  const char* show_swap_chain;  // none: no context
};

constexpr DeviceSetupSteps kCreationSteps{"Creating DirectX devices", "Creating DirectX global elements",
                                          "Creating DirectX render pipelines", "Creating DirectComposition",
                                          "Setting swap chain for DirectComposition"};
constexpr DeviceSetupSteps kRebuildSteps{"Recreating DirectX devices", "Creating DirectXGlobalElements",
                                         "Creating DirectXRenderPipelines", nullptr, nullptr};

template <class T>
base::Result<T> in_setup_step(base::Result<T> result, const char* step) {
  if (step == nullptr) return result;
  return std::move(result).context(step);
}

}  // namespace

bool overdraw_culling_enabled(const host::gpu::Adapter* adapter) {
  return renderer_switch_on("BRIX_OVERDRAW_CULLING", adapter);
}

PartialPresentState PartialPresentState::create(const host::gpu::Adapter* adapter) {
  return {renderer_switch_on("BRIX_PARTIAL_REDRAW", adapter)};
}

DirectXRenderer::DirectXRenderer(base::PassKey<DirectXRenderer>) {}
DirectXRenderer::~DirectXRenderer() {
  // The device context is the process's, shared by every window and kept by the dynamic
  // textures: left bound, this window's targets, swap chain and window surface would outlive it.
  if (devices_) devices_->device_context->set_render_target(nullptr, nullptr);
}

base::Result<std::unique_ptr<DirectXRenderer>> DirectXRenderer::create(host::win::WindowHandle hwnd,
                                                                       const DirectXDevices& devices,
                                                                       bool composition_disabled) {
  return create_for_target(hwnd, TRY(window_present_target(hwnd)), devices, composition_disabled);
}

base::Result<std::unique_ptr<DirectXRenderer>> DirectXRenderer::create_for_target(
    host::win::WindowHandle hwnd, std::shared_ptr<host::gpu::PresentTarget> target, const DirectXDevices& devices,
    bool composition_disabled) {
  if (composition_disabled) LOG_INFO(kRendererLog, "Direct Composition is disabled.");
  auto renderer = std::make_unique<DirectXRenderer>(base::PassKey<DirectXRenderer>());
  renderer->hwnd_ = hwnd;
  renderer->window_target_ = std::move(target);
  TRY(renderer->set_up_devices(devices, composition_disabled, DeviceSetup::creation));
  renderer->text_params_ = &text_rendering_params();
  return renderer;
}

base::Result<void> DirectXRenderer::set_up_devices(const DirectXDevices& devices, bool composition_disabled,
                                                   DeviceSetup setup) {
  const DeviceSetupSteps& steps = setup == DeviceSetup::creation ? kCreationSteps : kRebuildSteps;
  DirectXRendererDevices device_set =
      TRY(in_setup_step(DirectXRendererDevices::create(devices, composition_disabled), steps.devices));
  if (setup == DeviceSetup::creation) {
    atlas_ = std::make_shared<DirectXAtlas>(device_set.device, device_set.device_context);
    DynamicTextureRegistry::install(device_set.device, device_set.device_context);
  }
  // Read again on every rebuild: the environment may have changed since the last one.
  fast_.overdraw_culling_disabled = !overdraw_culling_enabled(device_set.adapter.get());
  atlas_->set_overdraw_culling_disabled(fast_.overdraw_culling_disabled);
  partial_present_ = PartialPresentState::create(device_set.adapter.get());
  DirectXResources resources = TRY(create_resources(device_set, width_, height_, window_target_, composition_disabled)
                                       .context("Creating DirectX resources"));
  DirectXGlobalElements globals =
      TRY(in_setup_step(DirectXGlobalElements::create(*device_set.device), steps.global_elements));
  DirectXRenderPipelines pipelines =
      TRY(in_setup_step(DirectXRenderPipelines::create(*device_set.device), steps.pipelines));
  std::optional<RendererComposition> composition;
  if (!composition_disabled) {
    composition =
        TRY(in_setup_step(create_renderer_composition(device_set.dxgi_device, window_target_), steps.composition));
    TRY(in_setup_step(show_swap_chain(*composition, resources.swap_chain), steps.show_swap_chain));
  }
  if (setup == DeviceSetup::rebuild) {
    atlas_->handle_device_lost(device_set.device, device_set.device_context);
    device_set.device_context->set_render_target(resources.render_target_view, resources.depth_stencil_view);
  }
  devices_ = std::move(device_set);
  resources_ = std::move(resources);
  globals_ = std::move(globals);
  pipelines_ = std::move(pipelines);
  composition_ = std::move(composition);
  return {};
}

base::Result<void> DirectXRenderer::present_swap_chain(const brix::Scene& scene, bool transparent) {
  if (presents_suspended_ || !devices_ || !resources_ || !resources_->render_target_view) return {};
  const bool partial = TRY(draw_partial(scene, transparent));
  if (!partial) TRY(draw(scene, transparent));
  // A partial frame shows only what it changed; an unchanged one sends nothing.
  static constexpr host::gpu::Rect nothing{};
  std::span<const host::gpu::Rect> changed;
  if (partial && partial_present_.canvas && partial_present_.canvas->changed) {
    const std::vector<host::gpu::Rect>& rects = *partial_present_.canvas->changed;
    changed = rects.empty() ? std::span<const host::gpu::Rect>(&nothing, 1) : std::span<const host::gpu::Rect>(rects);
  }
  const host::gpu::Status presented = resources_->swap_chain->present1(0, 0, changed);
  if (!host::gpu::succeeded(presented)) {
    return host::gpu::status_error(presented).context("Presenting swap chain failed");
  }
  devices_->device->test_control().note_present();
  return {};
}

base::Result<void> DirectXRenderer::resize(uint32_t width, uint32_t height) {
  const uint32_t clamped_width = int32_t(width) < 2 ? 1 : width;
  const uint32_t clamped_height = int32_t(height) < 2 ? 1 : height;
  if (clamped_width == width_ && clamped_height == height_) return {};
  width_ = clamped_width;
  height_ = clamped_height;
  fast_.layer_tiles.clear();
  if (!devices_) return base::Error("devices missing");
  devices_->device_context->set_render_target(nullptr, nullptr);
  if (!resources_) return base::Error("resources missing");
  resources_->render_target_view.reset();
  resources_->back_buffer.reset();
  const host::gpu::Status resized =
      resources_->swap_chain->resize_buffers(3, width_, height_, host::gpu::Format::bgra8_unorm);
  if (!host::gpu::succeeded(resized)) return host::gpu::status_error(resized).context("Failed to resize swap chain");
  RenderTargets targets = TRY(create_targets(*devices_, *resources_->swap_chain, width_, height_));
  resources_->back_buffer = std::move(targets.back_buffer);
  resources_->render_target_view = std::move(targets.render_target_view);
  resources_->depth_texture = std::move(targets.depth_texture);
  resources_->depth_stencil_view = std::move(targets.depth_stencil_view);
  resources_->viewport = targets.viewport;
  devices_->device_context->set_render_target(resources_->render_target_view, resources_->depth_stencil_view);
  return resize_composition_swap_chains();
}

base::Result<void> DirectXRenderer::handle_device_lost(const DirectXDevices& devices) {
  fast_.layer_tiles.clear();
  release_presentation_caches();
  const bool composition_disabled = !composition_;
  resources_.reset();
  if (devices_) {
    devices_->device_context->set_render_target(nullptr, nullptr);
    devices_->device_context->clear_state();
    devices_->device_context->flush();
  }
  drop_frame_target_views(fast_.bound_state);
  fast_.global_params = {};
  fast_.fast_clip = {};
  composition_.reset();
  devices_.reset();
  TRY(set_up_devices(devices, composition_disabled, DeviceSetup::rebuild));
  TRY(rebuild_composition());
  presents_suspended_ = true;
  return {};
}

}  // namespace brix_windows

/*
 * Connects a native window's state to its DirectXRenderer and draws the framework's frames through
 * it. WindowPresenter locks its weak state and calls the WindowRenderer held there, and a thin
 * adapter forwards the call to the DirectXRenderer it owns. The two frame paths do nothing once
 * the window or its renderer is gone, while the composition tree update reports that as an error.
 * Each frame that reaches the renderer ends by requesting the next one.
 */
#include "framework_windows/directx_renderer/window_renderer.h"

#include "base/log.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/log_targets.h"
#include "host/gpu/device.h"
#include "host/gpu/status.h"

namespace brix_windows {

namespace {

class DirectXWindowRenderer final : public WindowRenderer {
 public:
  explicit DirectXWindowRenderer(std::unique_ptr<DirectXRenderer> renderer) : renderer_(std::move(renderer)) {}

  base::Result<void> resize(uint32_t width, uint32_t height) override { return renderer_->resize(width, height); }
  void forget_size() override { renderer_->forget_size(); }
  // Absent devices count as lost too, so the reason is read only from a device that exists.
  bool device_lost() const override {
    const auto& devices = renderer_->devices();
    return !devices || !host::gpu::succeeded(devices->device->removed_reason());
  }
  void clear_present_flag() override { renderer_->resume_presents(); }
  TileCache& tile_cache() override { return renderer_->fast_frame().layer_tiles; }
  base::Result<void> present(const brix::Scene& scene, bool transparent) override {
    return renderer_->present_swap_chain(scene, transparent);
  }
  std::shared_ptr<brix::PlatformAtlas> sprite_atlas() override { return renderer_->atlas(); }
  base::Result<void> handle_device_lost(const DirectXDevices& devices) override {
    return renderer_->handle_device_lost(devices);
  }
  bool has_composition() const override { return renderer_->composition().has_value(); }
  base::Result<void> update_composition_tree(const std::vector<brix::CompositionSurfaceEntry>& entries) override {
    return renderer_->update_composition_tree(entries);
  }
  void present_composition(std::vector<brix::SurfaceSceneRanges> ranges, const brix::Scene& scene,
                           bool transparent) override {
    renderer_->present(std::move(ranges), scene, transparent);
  }
  base::Result<std::shared_ptr<brix::PlatformCompositionSurface>> create_native_surface() override {
    return renderer_->create_native_surface();
  }
  base::Result<brix::GpuDescription> gpu_description() const override {
    // `&*` turns the held devices into a plain pointer, and null stands for a renderer that has
    // none at the moment.
    return gpu_driver_info(renderer_->devices() ? &*renderer_->devices() : nullptr);
  }

 private:
  std::unique_ptr<DirectXRenderer> renderer_;
};

}  // namespace

base::Result<std::unique_ptr<WindowRenderer>> make_window_renderer(host::win::WindowHandle hwnd,
                                                                   const DirectXDevices& devices,
                                                                   bool composition_disabled) {
  // TRY returns early with the error of a failed creation, so the wrapper only ever receives a
  // finished renderer.
  return wrap_window_renderer(TRY(DirectXRenderer::create(hwnd, devices, composition_disabled)));
}

std::unique_ptr<WindowRenderer> wrap_window_renderer(std::unique_ptr<DirectXRenderer> renderer) {
  return std::make_unique<DirectXWindowRenderer>(std::move(renderer));
}

void WindowPresenter::draw(const brix::Scene& scene) {
  // The locked pointer keeps the state alive until the frame is done, even if its other owners let
  // go meanwhile.
  std::shared_ptr<NativeWindowState> state = state_.lock();
  if (!state || !state->renderer) return;
  // Every backdrop but Opaque is presented as transparent.
  if (base::Result<void> presented = state->renderer->present(scene, state->backdrop != BackdropKind::Opaque);
      !presented.ok()) {
    LOG_ERROR(kWindowLog, "{}", presented.error().to_string());
  }
  // Reached after a failed present as well, so one bad frame is logged and does not stop the
  // drawing.
  state->frame_request_handle->request();
}

void WindowPresenter::present_via_composition(std::vector<brix::SurfaceSceneRanges> ranges, const brix::Scene& scene) {
  std::shared_ptr<NativeWindowState> state = state_.lock();
  if (!state || !state->renderer) return;
  // This call returns no result, so unlike draw there is nothing to log here.
  state->renderer->present_composition(std::move(ranges), scene, state->backdrop != BackdropKind::Opaque);
  state->frame_request_handle->request();
}

base::Result<void> WindowPresenter::update_composition_tree(const std::vector<brix::CompositionSurfaceEntry>& entries) {
  std::shared_ptr<NativeWindowState> state = state_.lock();
  if (!state || !state->renderer) return base::Error("devices missing");
  return state->renderer->update_composition_tree(entries);
}

}  // namespace brix_windows

/*
 * Gives each card window a surface that owns its own renderer, while the renderers share one set
 * of devices. The factory keeps those devices in an optional behind a shared pointer, so copies of
 * the factory use the same set.
 */
#include "src/main/hotspot_surfaces.h"

#include <memory>
#include <optional>
#include <utility>

#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"

namespace kivora {

namespace {

class RendererSurface final : public hotspots::CardSurface {
 public:
  explicit RendererSurface(std::unique_ptr<brix_windows::DirectXRenderer> renderer) : renderer_(std::move(renderer)) {}

  brix::PlatformAtlas& atlas() override { return *renderer_->atlas(); }

  base::Result<void> present(const brix::Scene& scene, uint32_t width, uint32_t height) override {
    // A failed resize returns its error here, so the scene is not presented at a stale size.
    TRY(renderer_->resize(width, height));
    // Transparent: around the card the wallpaper shows.
    return renderer_->present_swap_chain(scene, true);
  }

 private:
  std::unique_ptr<brix_windows::DirectXRenderer> renderer_;
};

}  // namespace

hotspots::CardSurfaceFactory hotspot_card_surfaces() {
  auto devices = std::make_shared<std::optional<brix_windows::DirectXDevices>>();
  return [devices](host::win::WindowHandle window) -> base::Result<std::unique_ptr<hotspots::CardSurface>> {
    // TRY returns before emplace runs when the devices cannot be made, so the optional stays empty
    // and the next card window tries again.
    if (!*devices) devices->emplace(TRY(brix_windows::DirectXDevices::create()));
    // Composed into the window, which keeps the picture's alpha: without composition the
    // swap chain would be opaque.
    std::unique_ptr<brix_windows::DirectXRenderer> renderer =
        TRY(brix_windows::DirectXRenderer::create(window, **devices, false));
    return std::unique_ptr<hotspots::CardSurface>(std::make_unique<RendererSurface>(std::move(renderer)));
  };
}

}  // namespace kivora

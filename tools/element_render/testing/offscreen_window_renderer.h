#pragma once

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "framework/platform/test_platform.h"
#include "framework/scene/scene.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "tools/scene_render/png_image.h"

namespace element_render::testing {

// The window renderer a test draws a framework window's frames through, presenting into
// memory, and the test platform its window opens on: texts shaped in the installed fonts as
// the program's own windows shape them, glyphs in the renderer's atlas.
class OffscreenWindowRenderer {
 public:
  OffscreenWindowRenderer(uint32_t width, uint32_t height) {
    EXPECT_TRUE(renderer_->resize(width, height).ok());
    platform_->set_text_system(brix_windows::DirectWriteTextSystem::create().value());
    platform_->set_window_sprite_atlas(renderer_->atlas());
  }

  const std::shared_ptr<brix::TestPlatform>& platform() const { return platform_; }

  // Draws and presents the scene; answers the picture presented.
  scene_render::Picture present(const brix::Scene& scene) {
    EXPECT_TRUE(renderer_->present_swap_chain(scene, false).ok());
    return {target_->width(), target_->height(), target_->pixels()};
  }

 private:
  brix_windows::DirectXDevices devices_ = brix_windows::DirectXDevices::create().value();
  std::shared_ptr<host::gpu::OffscreenTarget> target_ = std::make_shared<host::gpu::OffscreenTarget>();
  std::unique_ptr<brix_windows::DirectXRenderer> renderer_ =
      brix_windows::DirectXRenderer::create_for_target({}, target_, devices_, false).value();
  std::shared_ptr<brix::TestPlatform> platform_ = std::make_shared<brix::TestPlatform>();
};

}  // namespace element_render::testing

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/platform/platform_atlas.h"
#include "framework/scene/scene.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/fast/frame.h"
#include "host/gpu/context.h"
#include "host/gpu/present_target.h"

// A window renderer that presents into memory, and the ways tests draw a scene with it.
namespace brix_windows::testing {

struct OffscreenRenderer {
  DirectXDevices devices;
  std::shared_ptr<host::gpu::OffscreenTarget> target = std::make_shared<host::gpu::OffscreenTarget>();
  std::unique_ptr<DirectXRenderer> renderer;

  OffscreenRenderer(uint32_t width, uint32_t height, bool composition_disabled = false)
      : devices(DirectXDevices::create().value()) {
    renderer = DirectXRenderer::create_for_target({}, target, devices, composition_disabled).value();
    EXPECT_TRUE(renderer->resize(width, height).ok());
  }

  host::gpu::Context& context() { return *devices.device_context; }

  // The back buffer's BGRA bytes after a whole-frame draw (depth pre-pass and fast path).
  std::vector<uint8_t> draw(brix::Scene& scene, bool transparent = false) {
    base::Result<void> drawn = renderer->draw(scene, transparent);
    EXPECT_TRUE(drawn.ok()) << drawn.error().to_string();
    return context().read_texture(*renderer->resources()->back_buffer);
  }

  // The same scene drawn with no depth buffer: no pre-pass, every quad draws itself, every
  // batch in plain draw order.
  std::vector<uint8_t> draw_without_depth(brix::Scene& scene, bool transparent = false) {
    const std::array<float, 4> clear = transparent ? std::array<float, 4>{0, 0, 0, 0}
                                                   : std::array<float, 4>{1, 1, 1, 1};
    EXPECT_TRUE(renderer->begin_frame(clear, 0.0f).ok());
    const DirectXGlobalElements& globals = *renderer->globals();
    const host::gpu::Viewport& viewport = renderer->resources()->viewport;
    EXPECT_TRUE(renderer
                    ->upload_global_params(globals.global_params_buffer,
                                           renderer->global_params(viewport.width, viewport.height, 0.0f, 1))
                    .ok());
    context().set_render_target(renderer->resources()->render_target_view, nullptr);
    const FrameDrawContext frame{0, 1.0f, devices.device, devices.device_context, renderer->atlas(), &globals};
    EXPECT_TRUE(upload_scene_instances(frame, renderer->pipelines(), scene).ok());
    base::Result<void> drawn = draw_scene_batches(frame, renderer->pipelines(), *renderer, scene, nullptr);
    EXPECT_TRUE(drawn.ok()) << drawn.error().to_string();
    EXPECT_TRUE(bind_fast_clip(frame, renderer->fast_frame().fast_clip, nullptr).ok());
    return context().read_texture(*renderer->resources()->back_buffer);
  }

};

// An atlas tile of BGRA (colour) or one-byte (mask) pixels.
inline brix::AtlasTile atlas_tile(DirectXAtlas& atlas, brix::AtlasKey key, int32_t width, int32_t height,
                                  std::vector<uint8_t> pixels) {
  auto made = atlas.get_or_insert_with(key, [&]() -> base::Result<std::optional<brix::AtlasImage>> {
    return brix::AtlasImage{{width, height}, std::move(pixels)};
  });
  EXPECT_TRUE(made.ok() && made.value().has_value());
  return *made.value();
}

// Channels that differ by more than `tolerance`, as a count.
inline size_t differing_bytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance = 0) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t out = 0;
  for (size_t i = 0; i < a.size(); ++i) out += std::abs(int(a[i]) - int(b[i])) > tolerance;
  return out;
}

}  // namespace brix_windows::testing

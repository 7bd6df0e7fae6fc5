#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "framework_windows/fast/partial/draw_plan.h"
#include "host/gpu/descriptors.h"

namespace host::gpu {
class Adapter;
class Device;
class RenderTargetView;
class Texture;
}  // namespace host::gpu

// Partial presents: the last frame kept in a canvas, and each new frame drawn over a copy of
// it only where its content changed, a scrolled block moved as pixels.
namespace brix_windows {

struct CanvasTexture {
  std::shared_ptr<host::gpu::Texture> texture;
  std::shared_ptr<host::gpu::RenderTargetView> view;
};

struct PartialCanvas {
  DrawPlan plan;  // of the frame the current canvas holds
  std::array<CanvasTexture, 2> canvases;
  uint32_t width = 0, height = 0;
  size_t current = 0;
  std::array<float, 4> clear_color = {0, 0, 0, 0};
  // The back-buffer pixels the last frame changed: none for an unchanged frame, all of them
  // when absent.
  std::optional<std::vector<host::gpu::Rect>> changed;
  // Where the other canvas differs from the current one (everywhere when absent): all a copy
  // has to bring over to make it the current frame again.
  std::optional<std::vector<host::gpu::Rect>> stale;
};

struct PartialPresentState {
  bool enabled = false;
  std::optional<PartialCanvas> canvas{};

  // Enabled by BRIX_PARTIAL_REDRAW "1", disabled by "0", otherwise only on a software adapter.
  static PartialPresentState create(const host::gpu::Adapter* adapter);
};

base::Result<CanvasTexture> create_canvas_texture(host::gpu::Device& device, uint32_t width, uint32_t height);
// Each rectangle in whole device pixels: truncated toward zero, saturated, NaN as 0.
std::vector<host::gpu::Rect> rects_to_device_rects(const std::vector<PlanRect>& rects);

}  // namespace brix_windows

#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "framework_windows/directx_renderer/directx_renderer.h"

namespace brix {
class Scene;
}

// The fast scene draw: batches in draw order with occlusion culling, the depth pre-pass of a
// window's main draw, and rounded-clip content drawn in place.
namespace brix_windows {

class DirectXAtlas;

struct FrameDrawContext {
  uint32_t depth_mode = 0;  // 1 for a window's main draw
  float depth_step = 1.0f;
  std::shared_ptr<host::gpu::Device> device;
  std::shared_ptr<host::gpu::Context> device_context;
  std::shared_ptr<DirectXAtlas> atlas;
  const DirectXGlobalElements* global_elements = nullptr;
};

// Draws the scene's batches into the bound target. With a clip view the scene is a rounded
// clip's content: every batch tests its pixels against the clip shapes, and nothing is culled.
base::Result<void> draw_scene_batches(const FrameDrawContext& context, DirectXRenderPipelines& pipelines,
                                      DirectXRenderer& renderer, const brix::Scene& scene,
                                      const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view);
// Copies the scene's records, paths apart, into the pipelines' buffers.
base::Result<void> upload_scene_instances(const FrameDrawContext& context, DirectXRenderPipelines& pipelines,
                                          const brix::Scene& scene);
// Cuts the scene's paths into the path pipeline's tiles, curves and paints and binds them.
base::Result<void> upload_scene_paths(DirectXRenderer& renderer, const brix::Scene& scene);
// Binds the rounded-clip mask and switches clipping on, or switches it off without a view.
base::Result<void> bind_fast_clip(const FrameDrawContext& context, FastClipBinding& binding,
                                  const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view);
// Points the binding at the context's device, forgetting what it made for another one.
void adopt_device(FastClipBinding& binding, const std::shared_ptr<host::gpu::Device>& device);

}  // namespace brix_windows

#pragma once

#include <memory>

#include "base/result.h"
#include "framework/scene/layer_tiles.h"
#include "framework/scene/primitives.h"
#include "framework_windows/fast/frame.h"

// Content painted inside a rounded clip, drawn in place: every pixel program tests its pixels
// against the stack of open clips, which travels to the programs in a small texture.
namespace brix_windows {

// Draws the content record's scene through the clip the sprite stands for, inside the clips
// already open (`clip_view`, none at the window's level).
base::Result<void> draw_rounded_clip_content(const FrameDrawContext& context, DirectXRenderPipelines& pipelines,
                                             DirectXRenderer& renderer, const brix::LayerTileRecord& record,
                                             const brix::PolychromeSprite& sprite,
                                             const std::shared_ptr<host::gpu::ShaderResourceView>& clip_view);

}  // namespace brix_windows

/*
 * Passes the content mask's bounds and the window's scale factor to the two-argument overload.
 */
#include "framework/fast/layers/device_clip.h"

#include "framework/scene/scene_replay.h"
#include "framework/window/window.h"

namespace brix {

DeviceContentMasks content_mask_device(const Window& window) {
  return content_mask_device(window.content_mask().bounds, window.scale_factor());
}

}  // namespace brix

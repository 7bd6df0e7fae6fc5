#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/app/entity_id.h"
#include "framework/window/global_element_id.h"
#include "framework/window/output_index.h"

namespace brix {

class AnyElement;
class App;
class Window;

// The paint of an element that paints as a retained layer (a scrolling element), given its
// children instead of painting them itself. As its prepaint decided: a clean layer replays
// its recorded outputs and shows its recording again at the new offset without painting a
// child; a layer to record paints its children into a scene of its own, which is kept in
// tiles over the opaque colour under it; otherwise (no layer, or nothing opaque under it)
// the children paint straight into the window's scene.
void paint_layer(Window& window, App& app, const std::optional<GlobalElementId>& element_id,
                 std::span<AnyElement> children);

// The views that own dispatch nodes a layer's prepaint made in the range.
std::shared_ptr<const std::vector<EntityId>> views_in(Window& window, const PrepaintRange& range);

// How many frames a layer found with nothing opaque under it waits before it is recorded
// again.
inline constexpr uint64_t kFlattenedLayerHold = 60;

// Writing a layer's recording into the window's scene at a device offset.
struct LayerPaint {
  // A clean layer: checks the colour under it first. With none, the layer is flattened and
  // its last recording drawn from its scene; a new colour makes every tile dirty.
  static void emit_layer_at_offset(Window& window, const GlobalElementId& element_id, float x, float y);
  // As sprites of its tiles with its overlay over them, from its scene when that still holds
  // a path, or as a list layer's items; `dirty_count` is the number of tiles to account as
  // produced again.
  static void paint_layer_content(Window& window, const GlobalElementId& element_id, float x, float y,
                                  uint64_t dirty_count);
};

}  // namespace brix

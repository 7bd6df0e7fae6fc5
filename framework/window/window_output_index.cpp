// The window's output positions, which retained content records around its prepaint and
// paint and replays in the next frame.
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix {

PrepaintIndex Window::prepaint_index() {
  return PrepaintIndex{
      .hitboxes = next_frame_.hitboxes.size(),
      .dispatch_nodes = next_frame_.dispatch_tree.size(),
      .accessed_element_states = next_frame_.element_states.accessed.size(),
      .line_layouts = text_system_->line_layout_cache().layout_index(),
  };
}

PaintIndex Window::paint_index() {
  return PaintIndex{
      .scene_ops = next_frame_.scene.ops.size(),
      .accessed_element_states = next_frame_.element_states.accessed.size(),
      .tab_stops = next_frame_.tab_stops.record_count(),
      .line_layouts = text_system_->line_layout_cache().layout_index(),
  };
}

}  // namespace brix

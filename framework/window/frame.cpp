#include "framework/window/frame.h"

namespace brix {

void Frame::clear() {
  element_states.clear();
  dispatch_tree.clear();
  tab_stops.clear();
  scene.clear();
  surface_starts.clear();
  hitboxes.clear();
  root_surface.reset();
  current_surface.reset();
  overlay_hitboxes.clear();
  sprite_animations.clear();
  window_controls.clear();
  tooltip_requests.clear();
  deferred_draws.clear();
  mouse_listeners.clear();
  input_handlers.clear();
  cursor_styles.clear();
  focus.reset();
  window_active = false;
  retained_tree.clear();
  reused = false;
}

}  // namespace brix

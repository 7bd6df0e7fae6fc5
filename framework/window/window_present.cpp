/*
 * Brings the window's frame to the presenter, either newly drawn or the last one again. Both ways
 * first set the animated sprites in the scene to the current time, then present, then clear
 * needs_present. Without a presenter the flag is cleared all the same.
 */
#include "framework/app/app.h"
#include "framework/composition/window_composition.h"
#include "framework/window/window.h"

namespace brix {

void Window::draw_and_present(bool force, App& app) {
  if (force) refresh();
  ArenaClearNeeded clear = draw(app);
  advance_animations(app);
  present_rendered_frame();
  frame_cycle_->needs_present = false;
  // The element arena is cleared last, once the frame has been presented.
  clear.clear(app.element_arena());
}

void Window::present_only(App& app) {
  advance_animations(app);
  present_rendered_frame();
  frame_cycle_->needs_present = false;
}

void Window::present_rendered_frame() {
  if (presenter_) composition_->update(rendered_frame_.scene, rendered_frame_.surface_starts, *presenter_);
}

void Window::advance_animations(App& app) {
  if (rendered_frame_.sprite_animations.empty()) return;
  Duration elapsed = app.background_executor().now().saturating_duration_since(app.reference_instant());
  std::vector<MonochromeSprite>& sprites = rendered_frame_.scene.monochrome_sprites;
  for (const SpriteAnimation& animation : rendered_frame_.sprite_animations) {
    // An index beyond the scene's sprites is skipped, not read out of range.
    if (animation.sprite_index >= sprites.size()) continue;
    animation.apply(animation.sample(elapsed), sprites[animation.sprite_index]);
  }
}

}  // namespace brix

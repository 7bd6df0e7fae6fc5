/*
 * Answers whether a hitbox is hovered, compares recorded answers with the present ones, and stamps
 * pointer keys as changed globals after input. Position and modifiers have separate keys, so a
 * plain move does not affect what read only the modifiers.
 */
#include "framework/fast/hover_reads.h"

#include <algorithm>

#include "framework/app/app.h"
#include "framework/fast/layers/hover_freeze.h"
#include "framework/window/window.h"

namespace brix {

namespace {
// These empty types exist only for their distinct type ids, which cannot collide with that of a
// real global.
struct PointerPositionKey {};
struct PointerButtonsKey {};
}  // namespace

TypeId pointer_position_key() { return TypeId::of<PointerPositionKey>(); }
TypeId pointer_buttons_key() { return TypeId::of<PointerButtonsKey>(); }

bool hover_answer(const Window& window, uint64_t hitbox) {
  // Capture is tested first, so a capturing hitbox counts as hovered even during a freeze or
  // outside the hit test.
  if (window.pointer_capture() == HitboxId{hitbox}) return true;
  // While content scrolls under the resting pointer, what is drawn sees nothing hovered.
  if (window.invalidator()->is_drawing() && hover_freeze::is_active(window)) return false;
  return window.mouse_hit_test().hovers(HitboxId{hitbox});
}

bool hover_reads_unchanged(const Window& window, std::span<const HoverRead> reads) {
  // With no recorded reads this is true.
  return std::all_of(reads.begin(), reads.end(),
                     [&](const HoverRead& read) { return hover_answer(window, read.hitbox) == read.hovered; });
}

void note_input_state(Point<Pixels> previous_position, const Modifiers& previous_modifiers, const Window& window,
                      App& app) {
  // The window must already hold the new state; the old one comes from the caller.
  const Modifiers& modifiers = window.held_modifiers();
  Point<Pixels> position = window.pointer_position();
  // Exact comparisons: a NaN coordinate counts as moved.
  if (!(position.x.value == previous_position.x.value && position.y.value == previous_position.y.value)) {
    app.stamp_global_change(pointer_position_key());
  }
  if (modifiers.control != previous_modifiers.control || modifiers.alt != previous_modifiers.alt ||
      modifiers.shift != previous_modifiers.shift || modifiers.platform != previous_modifiers.platform ||
      modifiers.function != previous_modifiers.function) {
    app.stamp_global_change(pointer_buttons_key());
  }
}

}  // namespace brix

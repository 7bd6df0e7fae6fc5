/*
 * Replaces the window's context stacks with those recorded for a view, so that it can be built
 * without its ancestors, and later puts the old ones back. Entering answers the displaced state,
 * which the caller must pass to `leave_descendant_context`; nothing restores it by itself. Nested
 * uses have to be undone in reverse order.
 */
#include "framework/fast/descendant_context.h"

#include <utility>

#include "base/panic.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/window/window.h"

namespace brix::splice {

namespace {

// Where the paint stands, for entering and leaving a surface's stretch of the scene.
PaintPosition paint_position(Window& window) {
  // The op count moves on as the scene grows, so a position must be taken at the moment of
  // entering or leaving and not kept.
  return {true, window.retained().layers->has_current(), &window.next_frame().surface_starts,
          window.next_frame().scene.ops.size()};
}

bool painting(const Window& window) { return window.invalidator()->draw_phase() == DrawPhase::Paint; }

}  // namespace

DescendantContext enter_descendant_context(Window& window, const GlobalElementId& id, const ViewSnapshot& snapshot,
                                           const ViewContextRecord& context) {
  if (id.size() == 0) base::fatal("a view has an id");
  ElementIdStack path;
  // Leaves out the last element, the view's own id: a path of a, b, c puts a and b on the stack.
  for (size_t i = 0; i + 1 < id.path->size(); ++i) path.push((*id.path)[i]);
  WindowPaintState& paint = window.paint_state();
  // The text styles are only snapshotted here, so their restore must come after this; the
  // exchanged stacks are saved and replaced in one step.
  DescendantContext saved{
      std::exchange(window.element_id_stack(), std::move(path)),
      window.text_style_stack().snapshot(),
      std::exchange(paint.content_mask_stack, {ContentMask{context.content_mask}}),
      std::exchange(paint.element_offset_stack, {snapshot.element_offset}),
      std::exchange(paint.rem_size_stack, {Pixels(snapshot.base_size)}),
      std::exchange(paint.element_opacity, context.opacity),
      window.next_frame().current_surface,
      {},
  };
  window.text_style_stack().restore(snapshot.text_style);
  if (painting(window)) {
    saved.surface_mark = window.composition().enter_surface(context.surface, paint_position(window));
  } else if (context.surface && !window.retained().layers->has_current()) {
    // Without a recorded surface, or with a layer current, the surface in force stays.
    window.next_frame().current_surface = context.surface;
  }
  return saved;
}

void leave_descendant_context(Window& window, DescendantContext saved) {
  WindowPaintState& paint = window.paint_state();
  window.element_id_stack() = std::move(saved.element_ids);
  window.text_style_stack().restore(saved.text_style);
  paint.content_mask_stack = std::move(saved.content_masks);
  paint.element_offset_stack = std::move(saved.element_offsets);
  paint.rem_size_stack = std::move(saved.rem_sizes);
  paint.element_opacity = saved.opacity;
  window.next_frame().current_surface = saved.surface;
  window.composition().restore_surface(saved.surface_mark, paint_position(window));
}

}  // namespace brix::splice

/*
 * Connects a window to its retained layers. decide() gathers the window's present state into a
 * frame, a snapshot and a set of checks, and passes them to the policy overload that makes the
 * choice. During a draw the note functions record which views and elements painted or asked for
 * animation, the surface functions compare a layer's recorded surface with the current one, and
 * finish_draw closes the frame. All of them work on the one WindowLayers held in the window's
 * retained state, whose frame counter dates the notes and paints.
 */
#include "framework/fast/layers/window_layers.h"

#include "base/panic.h"
#include "framework/app/app.h"
#include "framework/composition/window_composition.h"
#include "framework/fast/hover_reads.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// The pointer is dereferenced unchecked, so the retained state must already hold its layers.
WindowLayers& layers_of(Window& window) { return *window.retained().layers; }

// Answers the policy's questions about one element by forwarding them to layer_invalidation with a
// shared context. It keeps references to the window and the element id, so it must not outlive the
// decide() call that creates it.
class WindowLayerChecks final : public LayerChecks {
 public:
  WindowLayerChecks(Window& window, App& app, const GlobalElementId& element)
      : window_(window),
        hover_check_([this](std::span<const HoverRead> reads) { return hover_reads_unchanged(window_, reads); }),
        cx_{app,
            layers_of(window).invalidation,
            layers_of(window).map,
            window.retained().open_node_ids,
            window.rendered_frame().retained_tree,
            window.notified_views(),
            window.splice_views(),
            window.retained().rendered_views,
            window.view_stack(),
            hover_check_},
        element_(element) {}

  bool element_invalidated() override { return layer_invalidation::is_element_invalidated(cx_, element_); }
  bool note_has_owner_and_cell() override { return layer_invalidation::note_has_owner_and_cell(cx_, element_); }
  bool has_pending_changes() override { return layer_invalidation::has_pending_changes(cx_, element_); }
  bool animation_inside() override { return layer_invalidation::animation_inside(cx_, element_); }
  bool animation_outside() override { return layer_invalidation::animation_outside(cx_, element_); }
  bool content_valid(const RecordedLayerPaint& recording) override {
    return layer_invalidation::content_valid(cx_, element_, recording);
  }
  bool only_view_changed(const RecordedLayerPaint& recording) override {
    return layer_invalidation::only_view_changed(cx_, element_, recording);
  }

 private:
  Window& window_;
  // Must stay declared before cx_: members are initialised in declaration order, and cx_ is built
  // from this callback. The callback captures `this`, so a copy of the object would still call
  // into the original.
  std::function<bool(std::span<const HoverRead>)> hover_check_;
  LayerCheckContext cx_;
  const GlobalElementId& element_;
};

}  // namespace

LayerDecision layer_policy::decide(Window& window, App& app, const GlobalElementId& element, Bounds<Pixels> bounds,
                                   Size<float> content_size, std::pair<float, float> offset) {
  WindowLayers& layers = layers_of(window);
  LayerPolicyFrame frame;
  frame.viewport_size = window.viewport_size();
  frame.scale_factor = window.scale_factor();
  // An accessibility build records nodes a replay would have to carry over; layers wait.
  frame.layers_allowed = window.scroll_layers_enabled() && window.view_retention_enabled() && !window.full_redraw() &&
                         !window.has_active_drag() && !window.accessibility().active_this_frame() &&
                         !layers.has_current();
  frame.focused = window.focused_id();
  // back() needs a non-empty stack; with no open node the enclosing view keeps its default.
  if (!window.retained().open_node_ids.empty())
    frame.enclosing_view = last_view_of(window.retained().open_node_ids.back());
  // Holds what the element's paint inherits from its surroundings, such as text style, clip and
  // opacity, along with its own bounds and content size.
  LayerSnapshot snapshot;
  snapshot.text_style = window.text_style();
  snapshot.surface = window.composition().current_surface();
  snapshot.bounds = bounds;
  snapshot.content_size = content_size;
  snapshot.content_mask = window.content_mask();
  snapshot.opacity = window.paint_state().element_opacity;
  snapshot.rem_size = window.rem_size();
  snapshot.scale_factor = window.scale_factor();
  WindowLayerChecks checks(window, app, element);
  // Picks the overload taking the layers, by its argument types; this is not recursion.
  return decide(layers, frame, checks, element, snapshot, offset);
}

namespace window_layers {

void finish_draw(Window& window) {
  WindowLayers& layers = layers_of(window);
  layers.clear_pending();
  // Once this has advanced the frame, a layer painted in the draw just ended no longer counts as
  // painted in the current frame for get_with_surface_check.
  layer_policy::end_frame(layers, window.viewport_size(), window.scale_factor());
}

void note_element(Window& window, const GlobalElementId& element, const VersionCellRef& shared_state) {
  // The note is filed under the innermost rendering view, so an empty view stack is a caller's
  // error and ends in a fatal stop.
  if (window.view_stack().empty()) base::fatal("an element note is taken while a view renders");
  ElementNote note;
  note.view = window.view_stack().back();
  // With a shared state the note keeps the cell and the version it has now, so a later change can
  // be told from the version. Without one the element's own id is the source.
  if (shared_state) {
    note.source = shared_state->id;
    note.cell = shared_state;
    note.version = shared_state->version;
  } else {
    note.source = element;
  }
  WindowLayers& layers = layers_of(window);
  note.frame = layers.frame;
  layers.invalidation.note_element_paint(element, std::move(note));
}

void note_animation_request(Window& window, EntityId view) {
  WindowLayers& layers = layers_of(window);
  const ElementIdStack& stack = window.element_id_stack();
  AnimationRequest request;
  request.view = view;
  // Copies the ids, because the stack goes on changing as elements open and close while the
  // request lives on. The hash is taken at the same moment so that it matches the copied path.
  request.path = std::make_shared<const std::vector<ElementId>>(stack.ids());
  request.path_hash = stack.top_hash();
  if (layers.current) request.layer = layers.current->element_id;
  layers.invalidation.note_animation_request(std::move(request));
}

void surface_for_layer(Window& window, const GlobalElementId& element) {
  WindowLayers& layers = layers_of(window);
  const RetainedLayer* layer = layers.map.get(element);
  if (layer == nullptr) return;
  if (layer->recorded_surface != window.composition().current_surface()) layers.layers_to_repaint.push_back(element);
}

RetainedLayer* get_with_surface_check(Window& window, const GlobalElementId& element) {
  WindowLayers& layers = layers_of(window);
  RetainedLayer* layer = layers.map.get(element);
  if (layer == nullptr) return nullptr;
  // A pending paint or a forced record means the layer is still to be dealt with, so its recorded
  // surface is not judged yet.
  bool nothing_pending = std::holds_alternative<std::monostate>(layer->pending_paint) && !layer->force_record;
  if (layer->last_painted_frame == layers.frame && nothing_pending) {
    // Assigns the result either way, so a flag set earlier is cleared once the surfaces match
    // again. When the condition fails, the flag keeps its old value.
    layer->surface_changed = layer->recorded_surface != window.composition().current_surface();
  }
  return layer;
}

}  // namespace window_layers

}  // namespace brix

// A retained layer's recorded outputs copied into the next frame at the layer's new place,
// and its recorded positions moved along when a retained node around it was copied whole.
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Both limits are inclusive, since an end is one past the last entry: in a node of 10 to 20, a
// layer's 12 to 20 is inside and 12 to 21 is not. An empty range on the node's edge counts as
// inside.
bool within(uint64_t start, uint64_t end, uint64_t node_start, uint64_t node_end) {
  return start >= node_start && end <= node_end;
}

// Whether a list layer's recorded prepaint lies inside the node's range on every list the
// copy of the node moves as a whole.
bool prepaint_inside(const PrepaintRange& layer, const PrepaintRange& node) {
  const PrepaintIndex& s = layer.start;
  const PrepaintIndex& e = layer.end;
  // One list reaching outside is enough to refuse, because the layer's positions are moved
  // together or not at all.
  return within(s.hitboxes, e.hitboxes, node.start.hitboxes, node.end.hitboxes) &&
         within(s.tooltip_requests, e.tooltip_requests, node.start.tooltip_requests, node.end.tooltip_requests) &&
         within(s.deferred_draws, e.deferred_draws, node.start.deferred_draws, node.end.deferred_draws) &&
         within(s.dispatch_nodes, e.dispatch_nodes, node.start.dispatch_nodes, node.end.dispatch_nodes) &&
         within(s.accessed_element_states, e.accessed_element_states, node.start.accessed_element_states,
                node.end.accessed_element_states) &&
         within(s.line_layouts.lines, e.line_layouts.lines, node.start.line_layouts.lines, node.end.line_layouts.lines);
}

// The paint counterpart of the test above. Scene positions are not compared, as they are not moved
// with the node.
bool paint_inside(const PaintRange& layer, const PaintRange& node) {
  const PaintIndex& s = layer.start;
  const PaintIndex& e = layer.end;
  return within(s.window_controls, e.window_controls, node.start.window_controls, node.end.window_controls) &&
         within(s.mouse_listeners, e.mouse_listeners, node.start.mouse_listeners, node.end.mouse_listeners) &&
         within(s.input_handlers, e.input_handlers, node.start.input_handlers, node.end.input_handlers) &&
         within(s.cursor_styles, e.cursor_styles, node.start.cursor_styles, node.end.cursor_styles) &&
         within(s.accessed_element_states, e.accessed_element_states, node.start.accessed_element_states,
                node.end.accessed_element_states) &&
         within(s.tab_stops, e.tab_stops, node.start.tab_stops, node.end.tab_stops) &&
         within(s.line_layouts.lines, e.line_layouts.lines, node.start.line_layouts.lines, node.end.line_layouts.lines);
}

// The layer emits its own scene, so its recorded scene positions are not the frame's and stay.
PaintIndex moved_paint_index(const PaintIndex& value, const PaintIndex& from, const PaintIndex& to) {
  PaintIndex moved = moved_index(value, from, to);
  // Puts back the one field that moved_index must not change here.
  moved.scene_ops = value.scene_ops;
  return moved;
}

}  // namespace

PrepaintRange RetainedLayer::replay_prepaint(Window& window, const PrepaintRange& recorded,
                                             std::span<const LayerHitboxCopy> hitboxes, Point<Pixels> delta,
                                             Bounds<Pixels> viewport, bool unchanged, bool copy_element_states) {
  // Read before the replay and again after it, so that the two positions enclose what the replay
  // added to the window's lists. Taken later, the start would leave those entries out of the
  // range.
  PrepaintIndex start = window.prepaint_index();
  window.replay_layer_prepaint(recorded, {hitboxes, delta, viewport, unchanged, copy_element_states});
  return {start, window.prepaint_index()};
}

PaintRange RetainedLayer::replay_records(Window& window, const PaintRange& recorded, bool copy_element_states) {
  // Bracketed in the same way as the prepaint: the start has to be read before anything is copied.
  PaintIndex start = window.paint_index();
  window.replay_layer_paint(recorded, copy_element_states);
  return {start, window.paint_index()};
}

// Walks the window's layers and shifts the prepaint range of each list layer that lies in the
// copied node. It has to run before move_paint_positions in the same frame, which takes up only
// the layers marked here.
void RetainedLayer::move_prepaint_positions(Window& window, const PrepaintRange& node, const PrepaintIndex& new_start) {
  WindowLayers& layers = *window.retained().layers;
  if (layers.map.empty()) return;
  const uint64_t frame = layers.frame;
  layers.map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
    // At frame 0 the subtraction would wrap round to the largest uint64_t, hence the test for
    // frame > 0. In frame 8 only a layer last painted in frame 7 passes; one painted in 6 is too
    // old, and one already painted in 8 needs no move.
    bool painted_last_frame = layer.last_painted_frame && frame > 0 && *layer.last_painted_frame == frame - 1;
    if (!painted_last_frame || !layer.recorded_paint || !layer.policy.is_list_layer) return;
    PrepaintRange& positions = layer.recorded_paint->prepaint_positions;
    // A layer outside the node, or only partly in it, keeps its positions and gets no mark, so the
    // paint step passes it over as well.
    if (!prepaint_inside(positions, node)) return;
    // Both new ends are worked out from the old ones before the assignment, which writes through
    // the reference into the layer's recording.
    positions = {moved_index(positions.start, node.start, new_start),
                 moved_index(positions.end, node.start, new_start)};
    // last_painted_frame is left alone for now: the layer counts as painted only once its paint
    // positions have moved too.
    layer.positions_moved_frame = frame;
  });
}

// Second half of the move, for the paint ranges. It does not repeat the checks for list layers and
// the last painted frame, because the mark is set only after they passed.
void RetainedLayer::move_paint_positions(Window& window, const PaintRange& node, const PaintIndex& new_start) {
  WindowLayers& layers = *window.retained().layers;
  if (layers.map.empty()) return;
  const uint64_t frame = layers.frame;
  layers.map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
    // An empty optional differs from every frame number, so a layer that was never moved is
    // skipped here too.
    if (layer.positions_moved_frame != frame || !layer.recorded_paint) return;
    PaintRange& positions = layer.recorded_paint->paint_positions;
    if (!paint_inside(positions, node)) return;
    // Goes through moved_paint_index and not moved_index, to keep the recorded scene positions.
    positions = {moved_paint_index(positions.start, node.start, new_start),
                 moved_paint_index(positions.end, node.start, new_start)};
    // Lets the layer be carried again: if it moved in frame 8, the test in frame 9 finds 8 as its
    // last painted frame. Without this the recording would count as out of date after one copy.
    layer.last_painted_frame = frame;
  });
}

}  // namespace brix

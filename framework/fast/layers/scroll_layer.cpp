// A scrolling element's prepaint as a retained layer: the recording of its children's
// prepaint outputs, and their replay at a new offset while nothing they read changed.
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/app/app.h"
#include "framework/composition/window_composition.h"
#include "framework/elements/path_hash.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/window_layers.h"
#include "framework/scene/bounds_ops.h"
#include "framework/scene/scene.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// Hands out a reference into the window's retained state, so changes made through it last beyond
// the frame. The window must already own its layers, since the pointer is not checked.
WindowLayers& scroll_layers_of(Window& window) { return *window.retained().layers; }

// The recorded stretch along one axis, in the same coordinates as the content mask.
struct RegionSpan {
  float start = 0;
  float end = 0;
};

// Up to two visible extents of content before and after the visible part, never less than
// that part and never past the content's end: later frames scroll inside it by replay alone.
RegionSpan recorded_span(float content_start, float content_length, float mask_start, float mask_length) {
  // With content of 10000 starting at -1900 and a mask of 500 at 100, the end is 8100, the start
  // becomes max(-1900, -900) = -900 and the far edge min(1600, 8100) = 1600.
  float content_end = content_start + content_length;
  float before = std::min(std::max(content_start, mask_start - 2 * mask_length), mask_start);
  // The factor is 3 because it counts from the mask's start: the visible extent plus two beyond
  // it. The outer max matters for short content: 300 at 100 ends at 400, but the span still
  // reaches the mask's end at 600.
  float after = std::max(std::min(mask_start + 3 * mask_length, content_end), mask_start + mask_length);
  return {before, after};
}

Bounds<Pixels> recording_region(const ScrollLayerRequest& request, Point<Pixels> offset, const SceneBounds& mask) {
  auto axis = [&](bool scrolls, Pixels origin, Pixels element_origin, Pixels scroll, Pixels length, float mask_start,
                  float mask_length) {
    // An axis that does not scroll keeps the mask's extent, as no later offset can bring more of
    // it into view.
    if (!scrolls) return RegionSpan{mask_start, mask_start + mask_length};
    // Content whose origin is not known yet is taken to start at the element's own origin. The
    // scroll offset is added next, so a negative one moves the start up or left.
    float start = origin.value == kUnknownContentOrigin ? element_origin.value : origin.value;
    return recorded_span(start + scroll.value, length.value, mask_start, mask_length);
  };
  RegionSpan x = axis(request.scrolls_x, request.content_origin.x, request.bounds.origin.x, offset.x,
                      request.content_size.width, mask.origin.x, mask.size.width);
  RegionSpan y = axis(request.scrolls_y, request.content_origin.y, request.bounds.origin.y, offset.y,
                      request.content_size.height, mask.origin.y, mask.size.height);
  return {{Pixels(x.start), Pixels(y.start)}, {Pixels(x.end - x.start), Pixels(y.end - y.start)}};
}

// Layers need every frame's outputs to be replayable: an accessibility build joins only when
// the last frame's action registrations carry over.
bool scroll_layers_usable(Window& window, const WindowLayers& layers) {
  A11yTreeBuilder& a11y = window.accessibility();
  // Recordings do not nest: while one is open, a scroller inside it stays plain.
  return !layers.has_current() && window.scroll_layers_enabled() && window.view_retention_enabled() &&
         !window.full_redraw() && !window.has_active_drag() && (!a11y.active_this_frame() || a11y.reuse_allowed());
}

// A frame that builds the accessibility tree needs the recording's nodes moved into it; a
// recording holds none, so such a frame records again.
bool accessibility_replayable(Window& window) { return !window.accessibility().active_this_frame(); }

// Needs a layer with a recording, which the caller checks. The paint step finds its instruction in
// `pending_paint`; the prepaint outputs are carried over here at once.
void replay_scroll_layer(Window& window, RetainedLayer& layer, const Bounds<Pixels>& mask, Point<Pixels> offset) {
  layer.pending_paint = ReuseLayerPaint{mask, offset};
  RecordedLayerPaint& recording = *layer.recorded_paint;
  // The move is measured from the offset of the recording, not from the last frame: recorded at
  // -100 and now at -130 gives -30. If the last frame stood at -20, the step is -10, so both
  // comparisons must come before the old translation is overwritten.
  Point<float> delta{offset.x.value - recording.extra_offset.x.value, offset.y.value - recording.extra_offset.y.value};
  bool unchanged = delta.x == layer.translation_since_paint.x && delta.y == layer.translation_since_paint.y;
  layer.translation_step = {delta.x - layer.translation_since_paint.x, delta.y - layer.translation_since_paint.y};
  layer.translation_since_paint = delta;
  layer.replay_viewport = mask;
  Point<Pixels> moved{Pixels(delta.x), Pixels(delta.y)};
  // An existing cell is written through rather than replaced, so whoever shares the pointer reads
  // the new move.
  if (!layer.offset_cell) layer.offset_cell = std::make_shared<Point<Pixels>>();
  *layer.offset_cell = moved;
  // The hitbox copies leave the layer for the call and are put back afterwards; without that the
  // next replay would have none. The returned range replaces the old one, so the next replay
  // starts from where this frame's outputs lie.
  std::vector<LayerHitboxCopy> hitboxes = std::move(layer.hitbox_copies);
  recording.prepaint_positions =
      RetainedLayer::replay_prepaint(window, recording.prepaint_positions, hitboxes, moved, mask, unchanged, true);
  layer.hitbox_copies = std::move(hitboxes);
}

LayerPaintRecord open_scroll_record(Window& window, App& app, const GlobalElementId& id, const Bounds<Pixels>& mask,
                                    const Bounds<Pixels>& region, Point<Pixels> offset) {
  LayerPaintRecord record;
  record.scene = std::make_unique<Scene>();
  record.element_id = id;
  record.scope = dependency_scope::open(app);
  record.viewport_bounds = mask;
  record.content_bounds = region;
  record.extra_offset = offset;
  float scale = window.scale_factor();
  // Whole device pixels: an offset of -0.6666667 at a scale of 1.5 becomes -1.
  record.offset = {std::round(offset.x.value * scale), std::round(offset.y.value * scale)};
  // Start and end coincide until finish_prepaint moves the end past what the children registered.
  PrepaintIndex start = window.prepaint_index();
  record.prepaint_positions = {start, start};
  record.offset_cell = std::make_shared<Point<Pixels>>();
  return record;
}

}  // namespace

// After a Recording outcome the caller must prepaint the children and then call finish_prepaint,
// which closes the record and pops the mask pushed here. The other outcomes push nothing, so
// finish_prepaint must not follow them.
ScrollLayerOutcome RetainedLayer::prepaint(Window& window, App& app, const ScrollLayerRequest& request) {
  // Snapping comes before any early return, so a plain scroller gets the same device-aligned
  // offset as a layer.
  Point<Pixels> offset = snap_offset_to_device(request.scroll_offset, window.scale_factor());
  ScrollLayerOutcome outcome{offset, ScrollLayerKind::Plain, false};
  if (!request.id || !(request.scrolls_x || request.scrolls_y)) return outcome;
  WindowLayers& layers = scroll_layers_of(window);
  if (!scroll_layers_usable(window, layers)) return outcome;
  const GlobalElementId& id = *request.id;

  SceneBounds mask = window.content_mask().bounds;
  Size<float> content_size{request.content_size.width.value, request.content_size.height.value};
  LayerDecision decision =
      layer_policy::decide(window, app, id, request.bounds, content_size, {offset.x.value, offset.y.value});
  decision = confirm_decision(window, id, decision);
  // `declined` separates a refusal by the policy from the plain outcomes above, which never asked
  // it.
  if (decision == LayerDecision::PaintDirect) {
    outcome.declined = true;
    return outcome;
  }
  if (decision == LayerDecision::Reuse && !layers.map.empty()) {
    RetainedLayer* layer = layers.map.get(id);
    // When any of these fails, control falls through and the element is recorded anew.
    if (layer && layer->recorded_paint && accessibility_replayable(window)) {
      replay_scroll_layer(window, *layer, pixel_bounds(mask), offset);
      outcome.kind = ScrollLayerKind::Replayed;
      return outcome;
    }
  }
  Bounds<Pixels> region = recording_region(request, offset, mask);
  layers.set_current(open_scroll_record(window, app, id, pixel_bounds(mask), region, offset));
  // The children prepaint against the whole region, not the visible part: what a later frame
  // scrolls into view is recorded already.
  window.paint_state().content_mask_stack.push_back(ContentMask{scene_bounds(region)});
  outcome.kind = ScrollLayerKind::Recording;
  return outcome;
}

// Does more than answer: for a known layer it also updates the owning view, consumes the force
// flag and clears the translation unless the layer is reused. Call it once per prepaint.
LayerDecision RetainedLayer::confirm_decision(Window& window, const GlobalElementId& id, LayerDecision decision) {
  WindowLayers& layers = scroll_layers_of(window);
  RetainedLayer* layer = layers.map.get(id);
  if (layer == nullptr) return decision;
  const std::vector<GlobalElementId>& views = window.retained().open_node_ids;
  if (views.empty()) {
    layer->owner_view.reset();
  } else if (!layer->owner_view || !(*layer->owner_view == views.back())) {
    layer->owner_view = views.back();
  }
  bool forced = std::exchange(layer->force_record, false);
  // A replay needs the frame just before: in frame 10 a layer painted in frame 9 qualifies and one
  // from frame 8 does not. The test for zero comes first so that the subtraction is not reached in
  // frame 0.
  bool painted_last_frame =
      layer->last_painted_frame && layers.frame > 0 && *layer->last_painted_frame == layers.frame - 1;
  if (decision == LayerDecision::Reuse && !(layer->recorded_paint && !forced && painted_last_frame)) {
    decision = LayerDecision::Repaint;
  }
  if (decision != LayerDecision::Reuse) layer->translation_since_paint = {0, 0};
  return decision;
}

// Closes what a Recording outcome of prepaint opened. The mask is popped before the record is
// looked at, so the content mask stack must be back to where prepaint left it.
void RetainedLayer::finish_prepaint(Window& window, App& app) {
  std::vector<ContentMask>& masks = window.paint_state().content_mask_stack;
  if (!masks.empty()) masks.pop_back();
  WindowLayers& layers = scroll_layers_of(window);
  std::optional<LayerPaintRecord> record = layers.take_current();
  if (!record) return;
  record->prepaint_positions.end = window.prepaint_index();
  window_layers::surface_for_layer(window, record->element_id);
  if (record->scope) {
    record->dependencies = dependency_scope::close(app, *record->scope).first;
    record->scope.reset();
  }
  RetainedLayer& layer = layers.map.ensure(record->element_id, layers.ids, layers.frame);
  layer.recorded_surface = window.composition().current_surface();
  // The record is moved last because its element id is still needed to find or create the layer.
  layer.pending_paint = std::move(*record);
}

}  // namespace brix

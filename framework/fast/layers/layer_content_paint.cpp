/*
 * Draws a retained layer's recording into the window's scene at a device offset. The entry point
 * settles the layer's state first: a list layer goes straight to painting, a layer without a
 * backdrop is flattened and gives up its recording, and a changed backdrop marks the tiles dirty.
 * Painting then reads the recording and emits either its chunks or its tiles with the overlay on
 * top. Both steps look the layer up by element id in the window's retained layers and draw nothing
 * when it has no recording.
 */
#include "base/panic.h"
#include "framework/fast/layers/device_clip.h"
#include "framework/fast/layers/layer_backdrop.h"
#include "framework/fast/layers/layer_emission.h"
#include "framework/fast/layers/layer_paint.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_repaint.h"
#include "framework/fast/layers/tile_content_hash.h"
#include "framework/layout/layout_engine.h"
#include "framework/window/window.h"

namespace brix {
namespace {

// Stops the program when the window's engine slot is empty, so counting needs the layout engine in
// place.
LayoutCounters& layer_counters(Window& window) {
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  return engine->counters();
}

// Leaves the tile size unset, since emit_layer_tiles fills it in from the grid it places the
// sprites on.
LayerTileRecord tile_record(const RetainedLayer& layer, const RecordedLayerPaint& recorded) {
  LayerTileRecord record;
  record.id = layer.layer_id;
  record.generation = static_cast<int64_t>(recorded.paint_generation);
  record.dirty_tiles = recorded.dirty_tiles;
  record.clear_color[0] = recorded.backdrop.r;
  record.clear_color[1] = recorded.backdrop.g;
  record.clear_color[2] = recorded.backdrop.b;
  record.clear_color[3] = recorded.backdrop.a;
  record.paint_states = recorded.paint_state;
  return record;
}

}  // namespace

void LayerPaint::emit_layer_at_offset(Window& window, const GlobalElementId& element_id, float x, float y) {
  WindowLayers& layers = *window.retained().layers;
  // Asked before the backdrop is looked up, because a list layer is drawn from its chunks and
  // needs no colour under it. The plain lookup also adds no entry to the map.
  if (const RetainedLayer* layer = layers.map.get(element_id); layer && layer->policy.is_list_layer) {
    return paint_layer_content(window, element_id, x, y, 0);
  }
  std::optional<Rgba> backdrop = find_layer_backdrop(window);
  RetainedLayer& layer = layers.map.ensure(element_id, layers.ids, layers.frame);
  // An entry just made by ensure has no recording and ends here, before any hold is set.
  if (!layer.recorded_paint) return;
  if (!backdrop) {
    // Nothing opaque lies under the layer any more: its tiles cannot be drawn, so it shows
    // its last recording as it is and records nothing until the hold is over.
    RecordedLayerPaint recorded = std::move(*layer.recorded_paint);
    // Moving out of an optional leaves it engaged, so the reset is what marks the layer as having
    // no recording.
    layer.recorded_paint.reset();
    layer.policy.snapshot.reset();
    layer.policy.hold_until = layers.frame + kFlattenedLayerHold;
    const DeviceContentMasks clip = content_mask_device(window);
    // Called directly rather than through paint_layer_content, which would find the recording gone
    // and draw nothing.
    emit_layer_chunks(window.scene(), clip, {x, y}, recorded.paint_state);
    if (recorded.overlay_primitives)
      emit_overlay_primitives(window.scene(), clip, {x, y}, *recorded.overlay_primitives);
    return;
  }
  uint64_t dirty_count = 0;
  RecordedLayerPaint& recorded = *layer.recorded_paint;
  if (backdrop_changed(recorded.backdrop, *backdrop)) {
    // The tiles are painted over the colour: every one of them is to be produced again.
    ++layer.paint_count;
    // Storing the new colour keeps the next frame from seeing the same change again.
    recorded.backdrop = *backdrop;
    recorded.paint_generation = layer.paint_count;
    // With two hashed tiles both become dirty, and a dirty_count of 2 reaches the counter below.
    recorded.dirty_tiles = all_tiles(recorded.tile_hashes);
    dirty_count = recorded.dirty_tiles.size();
  }
  paint_layer_content(window, element_id, x, y, dirty_count);
}

void LayerPaint::paint_layer_content(Window& window, const GlobalElementId& element_id, float x, float y,
                                     uint64_t dirty_count) {
  const DeviceContentMasks clip = content_mask_device(window);
  WindowLayers& layers = *window.retained().layers;
  RetainedLayer* layer = layers.map.empty() ? nullptr : layers.map.get(element_id);
  // Covers an unknown element as well as a known layer whose recording is gone.
  if (layer == nullptr || !layer->recorded_paint) return;
  const RecordedLayerPaint& recorded = *layer->recorded_paint;
  Scene& scene = window.scene();
  if (layer->policy.is_list_layer) {
    emit_visible_layer_chunks(scene, clip, {x, y}, recorded.paint_state);
    ++layer_counters(window).layers_emitted;
    layer->policy.work_history.record(layers.frame, 0);
    return;
  }
  // A path left inside the recorded scene means the whole layer is drawn from its operations; this
  // way out touches neither the counters nor the work history.
  if (recorded.has_path) return emit_layer_chunks(scene, clip, {x, y}, recorded.paint_state);
  emit_layer_tiles(scene, clip, {x, y}, tile_record(*layer, recorded));
  // Emitted after the tiles so that the overlay lies over them.
  if (recorded.overlay_primitives) emit_overlay_primitives(scene, clip, {x, y}, *recorded.overlay_primitives);
  LayoutCounters& counters = layer_counters(window);
  ++counters.layers_emitted;
  // Adds what the caller found in this call, not the size of the recording's dirty list: a layer
  // with an unchanged backdrop adds 0.
  counters.dirty_tiles += dirty_count;
  layer->policy.work_history.record(layers.frame, 0);
}

}  // namespace brix

/*
 * Turns the operations a list painted this frame into per-item entries and derives the layer's
 * recorded paint from the whole item map. A rebuild starts from an empty map and compares the
 * result with the old one; an update drops what was not kept and replaces or adds what was
 * painted. Tile hashes over the resulting entries, set against those of the previous record,
 * decide which tiles are dirty. The old map and the old record are therefore moved out rather than
 * discarded, and are used until the comparisons are done.
 */
#include "framework/fast/layers/list_item_merge.h"

#include <algorithm>
#include <utility>

#include "base/panic.h"
#include "framework/fast/layers/list_item_entry.h"
#include "framework/fast/layers/list_merge.h"
#include "framework/fast/layers/tile_content_hash.h"
#include "framework/scene/scene.h"

namespace brix {
namespace {

// Searches from the back, so the latest record wins when a key was recorded more than once. The
// pointer refers into the state's vector, and is null when the key has no record.
const ListItemRecord* last_record(const ListLayerState& state, uint64_t key) {
  auto found = std::find_if(state.item_records.rbegin(), state.item_records.rend(),
                            [&](const ListItemRecord& record) { return record.key == key; });
  return found == state.item_records.rend() ? nullptr : &*found;
}

// Keep: only the kept entries stay. Rebuild: the old map is moved out, to compare against.
ListItemMap prepare_items(RetainedLayer& layer, const ListLayerState& state, const ListPaintCapture& capture) {
  if (!state.keep) {
    ListItemMap previous = std::exchange(layer.items, {});
    layer.added_since_rebuild = 0;
    layer.previous_translation.reset();
    return previous;
  }
  // Counted before the map is trimmed: a repainted item is usually not among the kept keys, and
  // would look new once its old entry is gone. With entries 0, 1 and 30, repainting 30 adds
  // nothing, while painting 3 adds one.
  for (const ListItemPaint& paint : capture.item_paints) {
    if (!layer.items.contains(paint.key)) ++layer.added_since_rebuild;
  }
  list_merge::retain_keys(layer.items, KeySet(state.kept_keys.begin(), state.kept_keys.end()));
  // Marks all survivors; the items painted this frame get new entries afterwards, so the mark
  // lasts on the kept ones.
  if (layer.policy.reused_despite_notify) {
    for (auto& item : layer.items) item.second.stale = true;
  }
  return {};
}

// An entry without a chunk state or scene counts as zero operations.
uint64_t chunk_operations(const ListItemEntry& entry) {
  return entry.paint_chunk.state && entry.paint_chunk.state->scene ? entry.paint_chunk.state->scene->ops.size() : 0;
}

// Starts from the viewport, so the result never gets smaller than it, and grows to cover the
// entries. The translation is added in device pixels before dividing: at scale 2, a rect at y 100
// of height 40 with translation -40 spans 30 to 50 logical pixels.
Bounds<Pixels> content_bounds(const ListLayerState& state, const ListItemMap& items, float scale) {
  float left = state.viewport.origin.x.value;
  float top = state.viewport.origin.y.value;
  float right = left + state.viewport.size.width.value;
  float bottom = top + state.viewport.size.height.value;
  for (const auto& [key, entry] : items) {
    float x = (state.translation.x + entry.device_rect.origin.x) / scale;
    float y = (state.translation.y + entry.device_rect.origin.y) / scale;
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + entry.device_rect.size.width / scale);
    bottom = std::max(bottom, y + entry.device_rect.size.height / scale);
  }
  return {{Pixels(left), Pixels(top)}, {Pixels(right - left), Pixels(bottom - top)}};
}

}  // namespace

ListMergeOutcome merge_painted_items(RetainedLayer& layer, ListLayerState& state, const ListPaintCapture& capture,
                                     const ListMergeFrame& frame) {
  ListItemMap previous = prepare_items(layer, state, capture);
  for (const ListItemPaint& paint : capture.item_paints) {
    // An item that was painted but has no bounds in the state gets no entry, though its operations
    // still count towards the cost.
    auto bounds = state.item_bounds.find(paint.key);
    if (bounds == state.item_bounds.end()) continue;
    // Checked before subspan, whose behaviour is undefined for a range outside the capture.
    if (paint.operations.start > paint.operations.end || paint.operations.end > capture.operations.size()) {
      base::fatal("range end index out of range for slice");
    }
    ItemEntryParts parts;
    parts.operations =
        capture.operations.subspan(paint.operations.start, paint.operations.end - paint.operations.start);
    parts.item_bounds = bounds->second;
    parts.paint = paint;
    // Without a prepaint record the entry is built from a default one.
    if (const ListItemRecord* record = last_record(state, paint.key)) parts.record = *record;
    parts.frame_hitboxes = frame.frame_hitboxes;
    if (auto reads = frame.painted_reads.find(paint.key); reads != frame.painted_reads.end()) {
      parts.painted_reads = reads->second;
    }
    if (auto views = frame.item_views.find(paint.key); views != frame.item_views.end()) parts.views = views->second;
    parts.list_end = state.start_positions[2];
    parts.translation = state.translation;
    parts.scale = frame.scale;
    // Paints are taken in capture order, so a key painted twice ends with its last paint.
    layer.items.insert_or_assign(paint.key, build_item_entry(std::move(parts), state.list_dependencies));
  }
  layer.policy.is_list_layer = true;
  layer.policy.list_flag_2 = state.owner != 0;

  ListMergeOutcome outcome;
  // Only a rebuild with earlier entries has something to compare; otherwise the outcome keeps
  // saying that the visible items may have changed.
  if (!state.keep && !previous.empty()) {
    std::vector<uint64_t> shown;
    for (const auto& item : state.item_bounds) shown.push_back(item.first);
    outcome.visible_unchanged = !list_merge::visible_items_changed(shown, layer.items, previous);
  }
  previous.clear();

  uint64_t visible_operations = 0;
  float visible_height = 0;
  // The map is ordered by key, so this walks the half-open visible range and passes over indices
  // that have no entry.
  for (auto it = layer.items.lower_bound(state.visible_range.start);
       it != layer.items.end() && it->first < state.visible_range.end; ++it) {
    visible_operations += chunk_operations(it->second);
    visible_height += it->second.device_rect.size.height;
  }
  float painted_height = 0;
  // Heights come from the entries, in device pixels like the scaled viewport height given to
  // repaint_cost below.
  for (const ListItemPaint& paint : capture.item_paints) {
    if (auto entry = layer.items.find(paint.key); entry != layer.items.end()) {
      painted_height += entry->second.device_rect.size.height;
    }
  }

  // Takes the chunks of off-screen entries too, in key order.
  auto chunks = std::make_shared<std::vector<PaintStateEntry>>();
  for (const auto& item : layer.items) chunks->push_back(item.second.paint_chunk);
  TileHashes tiles = list_merge::fold_tile_hashes(frame.clip, layer.items);
  std::optional<RecordedLayerPaint> old = std::exchange(layer.recorded_paint, std::nullopt);
  ++layer.paint_count;

  RecordedLayerPaint recorded;
  // A missing record or another backdrop makes all tiles dirty; otherwise only the tiles whose
  // hashes differ are. This has to come before the hashes are moved into the record.
  recorded.dirty_tiles =
      !old || !(old->backdrop == capture.backdrop) ? all_tiles(tiles) : changed_tiles(old->tile_hashes, tiles);
  recorded.paint_state = std::move(chunks);
  recorded.tile_hashes = std::move(tiles);
  // Kept entries still rest on what earlier frames read, so an update carries the old dependencies
  // along. A rebuild starts again from this frame's.
  DependencySet kept =
      state.keep && old ? DependencySet::merge(old->dependencies, state.list_dependencies) : state.list_dependencies;
  recorded.dependencies = DependencySet::merge(kept, frame.paint_set);
  recorded.view_ids = frame.list_views;
  recorded.overlay_primitives = std::make_shared<const std::vector<Primitive>>();
  recorded.paint_generation = layer.paint_count;
  recorded.content_bounds = content_bounds(state, layer.items, frame.scale);
  recorded.viewport_bounds = state.viewport;
  recorded.extra_offset = state.snapped_offset;
  recorded.paint_offset = state.translation;
  recorded.prepaint_positions = {state.start_positions[1], state.start_positions[2]};
  recorded.paint_positions = {capture.paint_start, frame.paint_end};
  recorded.backdrop = capture.backdrop;
  layer.recorded_paint = std::move(recorded);

  list_merge::record_frame(layer, state, frame.frame, frame.scale);
  if (outcome.visible_unchanged) list_merge::clear_repaint_flag(layer, frame.frame);
  outcome.cost = list_merge::repaint_cost(capture.operations.size(), visible_operations, painted_height,
                                          frame.scale * state.viewport.size.height.value, visible_height, state.keep);
  return outcome;
}

}  // namespace brix

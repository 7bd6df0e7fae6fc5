/*
 * Paints a list so that its items land in a scene of their own and can be merged into the list's
 * retained layer. While a capture is open, the window's next scene and the capture's scene are
 * swapped: items paint through the window as usual, and the window's own operations wait in the
 * capture. Items then take one of several paths, depending on whether they were planned, kept or
 * neither. diff_layer_lists ends the frame: it takes the state off the layer, swaps the scenes
 * back, merges and emits the layer. Each swap and mask pushed at the start must be undone before
 * the window paints anything else.
 */
#include "framework/fast/layers/list_layer_paint.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "framework/app/app.h"
#include "framework/fast/hover_reads.h"
#include "framework/fast/layers/device_clip.h"
#include "framework/fast/layers/layer_backdrop.h"
#include "framework/fast/layers/layer_paint.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/list_item_hooks.h"
#include "framework/fast/layers/list_item_merge.h"
#include "framework/fast/layers/list_merge.h"
#include "framework/layout/layout_engine.h"
#include "framework/scene/bounds_ops.h"
#include "framework/scene/scene.h"
#include "framework/window/window.h"

namespace brix::list_layer_paint {
namespace {

// How far above and below the list the capture's clip reaches, logical pixels: items are
// recorded whole, wherever they lie, and cut to what shows when the layer is emitted.
constexpr float kCaptureReach = 1'000'000;

WindowLayers& paint_layers_of(Window& window) { return *window.retained().layers; }

// The list layer whose frame state holds a capture, when the open recording is a list's.
ListLayerState* capturing_state(Window& window) {
  // Answers null unless the current recording's layer has a list state with a capture. The pointer
  // refers into the layer, so look it up again after painting an element, which may run arbitrary
  // paint code.
  WindowLayers& layers = paint_layers_of(window);
  if (!layers.current) return nullptr;
  RetainedLayer* layer = layers.map.get(layers.current->element_id);
  if (!layer || !layer->list_state || !layer->list_state->capture) return nullptr;
  return &*layer->list_state;
}

Bounds<Pixels> united(const Bounds<Pixels>& a, const Bounds<Pixels>& b) {
  return pixel_bounds(union_bounds(scene_bounds(a), scene_bounds(b)));
}

// Brings the kept items' earlier paint into this frame without painting their elements. Kept keys
// that have no entry are skipped.
void replay_kept_paint(Window& window, RetainedLayer& layer, const ListLayerState& state) {
  for (uint64_t key : state.kept_keys) {
    auto found = layer.items.find(key);
    if (found == layer.items.end()) continue;
    ListItemEntry& entry = found->second;
    // Element states are not copied for an item due to be rebuilt, whether its entry or this
    // frame's refresh sets say so.
    const bool copy_states = !entry.rebuild && !state.refresh_sets.rebuild_next_frame.contains(key);
    // The answered record replaces the old one, so the entry refers to this frame's paint from
    // here on.
    entry.paint = RetainedLayer::replay_records(window, entry.paint, copy_states);
  }
  // A kept item that shows another hover now than it recorded is painted again next frame.
  for (uint64_t key : state.kept_keys) {
    // Items out of view, or already due for a rebuild, need no extra frame.
    if (!state.visible_range.contains(key) || state.refresh_sets.rebuild_next_frame.contains(key)) continue;
    auto found = layer.items.find(key);
    if (found == layer.items.end() || !found->second.hover_reads) continue;
    if (!hover_reads_unchanged(window, *found->second.hover_reads)) {
      window.request_animation_frame();
      // One requested frame is enough for the whole list, so the first difference ends the search.
      break;
    }
  }
}

void begin_paint(Window& window, App& app, const GlobalElementId& id) {
  WindowLayers& layers = paint_layers_of(window);
  RetainedLayer* layer = layers.map.get(id);
  // A capture that is already open stays as it is; opening a second would swap the scenes again.
  if (!layer || !layer->list_state || layer->list_state->capture) return;
  ListLayerState& state = *layer->list_state;
  const Bounds<Pixels> clip = united(state.viewport, state.region);
  ListLayerCapture capture;
  // Taking the spare leaves its slot null, so a list painted inside this one gets a scene of its
  // own.
  capture.scene =
      layers.spare_capture_scene ? std::exchange(layers.spare_capture_scene, nullptr) : std::make_shared<Scene>();
  // Noted before the kept items are replayed, so the layer's paint range includes them.
  capture.paint_start = window.paint_index();
  // Without planned items there is nothing to record: the scene, the mask and the dependency scope
  // are left alone, and swapped stays false.
  if (!state.item_bounds.empty()) {
    // Looked up while the window's own scene is still in place, since afterwards the window holds
    // the capture's scene.
    capture.backdrop = find_layer_backdrop(window).value_or(Rgba{0, 0, 0, 0});
    Bounds<Pixels> reach = clip;
    // Moving the top up by the reach takes twice the reach in height to extend as far below. A
    // clip at y 50 of height 200 becomes -999,950 with height 2,000,200.
    reach.origin.y = reach.origin.y - Pixels(kCaptureReach);
    reach.size.height = reach.size.height + Pixels(2 * kCaptureReach);
    // Pushed straight onto the stack, and it has to be the top mask again whenever
    // paint_outside_capture or merge_and_show pops it.
    window.paint_state().content_mask_stack.push_back({scene_bounds(reach)});
    // From here until the swap back, capture.scene holds the window's own operations and the
    // window collects the items'.
    std::swap(window.next_frame().scene, *capture.scene);
    capture.swapped = true;
    capture.scope = dependency_scope::open(app);
    capture.read_log_start = capture.scope->entities;
  }
  // Stored before the recording becomes current, because capturing_state finds the capture through
  // that recording.
  state.capture = std::move(capture);
  layers.set_current(list_item_hooks::new_paint_record(id, state));
  replay_kept_paint(window, *layer, state);
}

void paint_plainly(Window& window, App& app, AnyElement& element) { element.paint(window, app); }

// Paints the item into the capture scene, noting what its paint produced and read.
void record_item(Window& window, App& app, ListLayerState& state, uint64_t key, AnyElement& element) {
  RetainedWindowState& retained = window.retained();
  // Drained first, so hover reads still pending from earlier painting are not credited to this
  // item.
  retained.drain_pending_hover_reads();
  const size_t hover_start = retained.hover_reads.size();
  const uint64_t ops_start = window.next_frame().scene.ops.size();
  const PaintIndex paint_start = window.paint_index();
  const uint64_t read_start = list_item_hooks::read_log_position();
  const uint64_t lease_start = list_item_hooks::lease_count(app);
  // While this is set, a nested call to paint_item that reaches the same capture paints plainly,
  // and its operations become part of this item.
  state.capture->painting_item = key;
  element.paint(window, app);
  // The state is fetched afresh, since the element's paint may have ended the capture.
  ListLayerState* after = capturing_state(window);
  if (after) after->capture->painting_item.reset();
  const PaintIndex paint_end = window.paint_index();
  const uint64_t ops_end = window.next_frame().scene.ops.size();
  retained.drain_pending_hover_reads();
  // Fewer reads than before would put the start of the copied range past its end.
  if (retained.hover_reads.size() < hover_start) base::fatal("hover reads shrank while a list item painted");
  // With the capture gone there is nowhere to record the item, though it has been painted.
  if (!after) return;
  ListItemPaint paint;
  paint.hover_reads = std::make_shared<const std::vector<HoverRead>>(
      retained.hover_reads.begin() + static_cast<ptrdiff_t>(hover_start), retained.hover_reads.end());
  paint.key = key;
  paint.operations = {ops_start, ops_end};
  paint.paint = {paint_start, paint_end};
  paint.read_log = {read_start, list_item_hooks::read_log_position()};
  paint.leases = {lease_start, list_item_hooks::lease_count(app)};
  after->capture->item_paints.push_back(std::move(paint));
}

// An item neither kept nor recorded belongs to the window's own scene, under its own clip.
void paint_outside_capture(Window& window, App& app, ListLayerCapture& capture, AnyElement& element) {
  // Undoes the mask and the swap for the length of one element, then restores both so that the
  // next item is captured again. It needs the capture to be swapped, or there would be no reach
  // mask to take off.
  std::vector<ContentMask>& masks = window.paint_state().content_mask_stack;
  ContentMask reach = masks.back();
  masks.pop_back();
  // A shared pointer of its own keeps the scene alive for the second swap, whatever the element's
  // paint does to the capture.
  std::shared_ptr<Scene> scene = capture.scene;
  std::swap(window.next_frame().scene, *scene);
  element.paint(window, app);
  std::swap(window.next_frame().scene, *scene);
  // Fetches the stack from the window again rather than using the reference taken before the
  // paint.
  window.paint_state().content_mask_stack.push_back(reach);
}

// Chooses how an item is painted. Planned items are recorded, items with a kept entry are left
// out, and others go to the window's own scene. Without a capture, or inside another item, the
// element simply paints where it is.
void paint_item(Window& window, App& app, uint64_t key, AnyElement& element) {
  ListLayerState* state = capturing_state(window);
  if (!state || state->capture->painting_item) return paint_plainly(window, app, element);
  ListLayerCapture& capture = *state->capture;
  if (state->item_bounds.contains(key)) {
    if (!capture.swapped) return paint_plainly(window, app, element);
    return record_item(window, app, *state, key, element);
  }
  // Both lookups succeed here, because capturing_state has just found its state through them.
  RetainedLayer* layer = paint_layers_of(window).map.get(paint_layers_of(window).current->element_id);
  // The entry's paint was replayed when the capture began and the layer shows it, so painting the
  // element would draw it twice.
  if (state->keep && layer->items.contains(key)) return;
  if (!capture.swapped) return paint_plainly(window, app, element);
  paint_outside_capture(window, app, capture, element);
}

// The distinct entities in a half-open stretch of the read log, in the order first read. A range
// past the log's end is cut: for a log of A, B, A, the range 1 to 5 gives B, A.
EntityList entities_read(App& app, LogRange range) {
  auto ids = std::make_shared<std::vector<EntityId>>();
  const auto log = app.entities().change_tracking().read_log.borrow();
  const uint64_t end = std::min<uint64_t>(range.end, log->size());
  for (uint64_t at = std::min(range.start, end); at < end; ++at) {
    if (std::find(ids->begin(), ids->end(), (*log)[at]) == ids->end()) ids->push_back((*log)[at]);
  }
  return ids;
}

// Removes duplicates across the ranges as well, since an entity may have been read in several of
// them.
EntityList entities_read(App& app, const std::vector<LogRange>& ranges) {
  auto ids = std::make_shared<std::vector<EntityId>>();
  for (const LogRange& range : ranges) {
    for (EntityId id : *entities_read(app, range)) {
      if (std::find(ids->begin(), ids->end(), id) == ids->end()) ids->push_back(id);
    }
  }
  return ids;
}

// What the list's own paint read (not its items'), and each item's reads, by key.
DependencySet close_paint_scope(App& app, ListLayerCapture& capture, std::optional<EntityId> own_view,
                                std::unordered_map<uint64_t, EntityList>& item_reads) {
  // No scope was opened when nothing was planned, so there are no reads to tell apart.
  if (!capture.scope) return DependencySet::empty();
  const uint64_t now = list_item_hooks::read_log_position();
  std::vector<LogRange> covered;
  for (const ListItemPaint& paint : capture.item_paints) {
    covered.push_back(paint.read_log);
    DependencySet reads = DependencySet::empty();
    reads.entities = entities_read(app, paint.read_log);
    item_reads[paint.key] = list_merge::without_entity(reads, own_view).entities;
  }
  // What no item's range covers is the list's own. If the scope began at 10, the log stands at 20
  // and items cover 12 to 15 and 15 to 18, that leaves 10 to 12 and 18 to 20.
  EntityList own = entities_read(app, list_merge::uncovered_ranges(covered, capture.read_log_start, now));
  DependencySet set = dependency_scope::close(app, *capture.scope).first;
  capture.scope.reset();
  // Replaces the entities the closed scope gathered, which include those the items read; the set's
  // other parts stay as the scope answered them.
  set.entities = own;
  return list_merge::without_entity(set, own_view);
}

// The content mask in device pixels, whole pixels outward, in the layer's space.
SceneBounds layer_clip(Window& window, Point<float> translation) {
  // Subtracting the translation moves the clip into the layer's space: a mask at y 100 under a
  // translation of -40 begins at 140.
  SceneBounds clip = content_mask_device(window).pixels;
  clip.origin = {clip.origin.x - translation.x, clip.origin.y - translation.y};
  return clip;
}

void merge_and_show(Window& window, App& app, const GlobalElementId& id, RetainedLayer& layer, ListLayerState& state,
                    ListLayerCapture& capture, const PaintIndex& paint_end) {
  WindowLayers& layers = paint_layers_of(window);
  std::optional<EntityId> own_view;
  if (!window.view_stack().empty()) own_view = window.view_stack().back();
  ListMergeFrame frame;
  // Closed while the items' paints are still in the capture, because they are moved out below.
  frame.paint_set = close_paint_scope(app, capture, own_view, frame.painted_reads);
  if (capture.swapped) {
    // Ends the capture: the window gets its own scene back and capture.scene now holds what the
    // items painted. The reach mask goes too, so that layer_clip below measures the list's real
    // mask and not the wide one.
    std::swap(window.next_frame().scene, *capture.scene);
    std::vector<ContentMask>& masks = window.paint_state().content_mask_stack;
    if (!masks.empty()) masks.pop_back();
  }
  for (const ListItemRecord& record : state.item_records)
    frame.item_views[record.key] = views_in(window, record.prepaint);
  frame.list_views = views_in(window, {state.start_positions[1], state.start_positions[2]});
  frame.frame_hitboxes = window.next_frame().hitboxes;
  frame.clip = layer_clip(window, state.translation);
  frame.paint_end = paint_end;
  frame.frame = layers.frame;
  frame.scale = window.scale_factor();
  const Scene& painted = *capture.scene;
  // The span views the capture scene's operations, so that scene must not be cleared before the
  // merge is done. If nothing was swapped, the capture has no item operations and the merge only
  // trims and records.
  ListPaintCapture merged{{painted.ops.begin(), painted.ops.end()},
                          std::move(capture.item_paints),
                          capture.backdrop.value_or(Rgba{0, 0, 0, 0}),
                          capture.paint_start};
  // Builds the new recorded paint, from which the dirty tile count is read below.
  ListMergeOutcome outcome = merge_painted_items(layer, state, merged, frame);
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  // The counters below live in the layout engine, so a missing engine stops here.
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  // Only a rebuild counts as a repainted layer; an update shows up in the count of painted items.
  if (!state.keep) ++engine->counters().layers_repainted;
  engine->counters().list_items_painted += merged.item_paints.size();
  note_layer_work(layers, id, outcome.cost);
  const uint64_t dirty = layer.recorded_paint ? layer.recorded_paint->dirty_tiles.size() : 0;
  LayerPaint::paint_layer_content(window, id, state.translation.x, state.translation.y, dirty);
}

// The layer's entries and paint after the frame: kept as they were, emptied, or merged with
// what was painted.
void commit_list_frame(Window& window, App& app, const GlobalElementId& id, RetainedLayer& layer, ListLayerState& state,
                       ListLayerCapture& capture) {
  WindowLayers& layers = paint_layers_of(window);
  // Taken before the layer itself is emitted, so the recorded range holds only what the list and
  // its items painted.
  const PaintIndex paint_end = window.paint_index();
  if (state.item_bounds.empty()) {
    // Neither planned nor kept items: the layer is emptied and nothing is shown.
    if (!state.keep) {
      layer.recorded_paint.reset();
      list_merge::clear_items(layer, layers.frame, state.visible_range);
      return;
    }
    // Equal counts are taken to mean that no entry has to go. With five entries and four kept keys
    // the frame is merged instead, which drops the fifth.
    if (layer.items.size() == state.kept_keys.size()) {
      // Nothing new: the kept entries show again at the new translation.
      if (layer.recorded_paint) {
        // The recorded content stays, but its index ranges must point into this frame for it to be
        // replayed later.
        layer.recorded_paint->prepaint_positions = {state.start_positions[1], state.start_positions[2]};
        layer.recorded_paint->paint_positions = {capture.paint_start, paint_end};
      }
      list_merge::record_frame(layer, state, layers.frame, window.scale_factor());
      LayerPaint::emit_layer_at_offset(window, id, state.translation.x, state.translation.y);
      return;
    }
    // begin_paint looks for a backdrop only when items were planned, so it is found here for the
    // merge.
    capture.backdrop = find_layer_backdrop(window).value_or(Rgba{0, 0, 0, 0});
  }
  merge_and_show(window, app, id, layer, state, capture, paint_end);
}

}  // namespace

// The pushed mask encloses everything and is popped last, after diff_layer_lists has removed the
// mask of the capture above it.
void paint(Window& window, App& app, ListLayerPaint& list) {
  window.push_content_mask(list.bounds);
  WindowLayers& layers = paint_layers_of(window);
  std::optional<GlobalElementId> id;
  if (!layers.map.empty()) {
    // With no retained layers at all there is no id, and the items are painted plainly.
    id = list_item_hooks::layer_id(window, list_identity(list.list));
    begin_paint(window, app, *id);
  }
  for (ItemLayout& item : list.items) paint_item(window, app, item.index, item.element);
  if (id) {
    RetainedLayer* layer = layers.map.get(*id);
    // Looked up only after the items have painted, in case that changed the map or ended the
    // list's frame.
    if (layer && layer->list_state) {
      // Moved out first, so the elements stay valid while they paint even if the list state goes
      // away.
      std::vector<std::pair<uint64_t, AnyElement>> prepared = std::move(layer->list_state->prepainted_items);
      for (auto& [index, element] : prepared) paint_item(window, app, index, element);
      diff_layer_lists(window, app, *id);
    }
  }
  window.pop_content_mask();
}

void diff_layer_lists(Window& window, App& app, const GlobalElementId& id) {
  WindowLayers& layers = paint_layers_of(window);
  RetainedLayer* layer = layers.map.empty() ? nullptr : layers.map.get(id);
  if (!layer) return;
  // Taken off the layer whether or not a capture follows, so a second call for the same frame
  // finds nothing and returns.
  std::optional<ListLayerState> taken = std::exchange(layer->list_state, std::nullopt);
  if (!taken) return;
  ListLayerState& state = *taken;
  std::optional<ListLayerCapture> capture = std::exchange(state.capture, std::nullopt);
  if (!capture) return;
  // The list's recording is closed before its layer is emitted, so that the emitted content is not
  // recorded into the layer itself.
  layers.take_current();
  commit_list_frame(window, app, id, *layer, state, *capture);
  // Every entry holds operations of its own by now: what the capture painted can go.
  if (capture->scene && capture->scene.use_count() == 1) {
    // Cleared and kept as the spare only when nobody else holds the scene, as another holder would
    // see its operations vanish.
    capture->scene->clear();
    layers.spare_capture_scene = std::move(capture->scene);
  }
}

}  // namespace brix::list_layer_paint

/*
 * Decides whether a list can record into a retained layer this frame, then plans which items are
 * replayed from the layer and which are prepainted afresh. begin opens the recording and puts a
 * ListLayerState in the layer. While the list lays out, measure_item and start_item attribute
 * reads, layout nodes and outputs to single items in that state. finish reads the anchor and
 * records they left, walks the items, picks the stale ones, replays the kept entries, prepaints
 * the prepared items and closes the recording. The calls must come in that order, because each
 * later step relies on the state begin stored and on the layer still being the current one.
 */
#include "framework/fast/layers/list_layer_prepaint.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/elements/path_hash.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/list_dependencies.h"
#include "framework/fast/layers/list_frame_plan.h"
#include "framework/fast/layers/list_item_hooks.h"
#include "framework/fast/layers/list_stale_items.h"
#include "framework/fast/layers/window_layers.h"
#include "framework/layout/layout_engine.h"
#include "framework/scene/bounds_ops.h"
#include "framework/window/window.h"

namespace brix::list_layer_prepaint {
namespace {

WindowLayers& list_layers_of(Window& window) { return *window.retained().layers; }

// A list layer records only what every later frame can replay, inside a view.
bool list_layers_usable(Window& window) {
  // A layer already being recorded rules out a second one, so a list nested in another list's item
  // gets false from begin and goes without a layer of its own.
  return !list_layers_of(window).has_current() && window.scroll_layers_enabled() && window.view_retention_enabled() &&
         !window.full_redraw() && !window.has_active_drag() && !window.accessibility().active_this_frame() &&
         !window.view_stack().empty();
}

// Empty for an index past the end as well as for an item not yet measured, so callers can probe
// indices without checking the count first.
std::optional<float> measured_height(const ListStateData& list, uint64_t index) {
  if (index >= list.count()) return std::nullopt;
  const ListEntry& entry = *list.entries.item(index);
  if (!entry.is_measured()) return std::nullopt;
  return entry.known_size()->height.value;
}

// An entry is stale when its recorded dependencies or cells changed, or when a view it contains is
// dirty or among the window's splice views. The views are checked separately, after the cheaper
// exits.
bool entry_went_stale(Window& window, App& app, const ListItemEntry& entry) {
  if (is_stale(app, entry.dependencies, false) ||
      cells_changed(list_layers_of(window).invalidation, entry.dependencies)) {
    return true;
  }
  if (!entry.views) return false;
  for (EntityId view : *entry.views) {
    if (window.invalidator()->is_view_dirty(view) || window.splice_views().contains(view)) return true;
  }
  return false;
}

// The entries' recorded ranges point into the last frame only when the list itself ran
// there: a frame that copied the list's view whole moved what they stand for.
bool entries_current(const RetainedLayer& layer, uint64_t frame) {
  // Only the directly preceding frame counts: a record made in frame 41 is current in frame 42 and
  // no longer in frame 43. The check on frame zero refuses the case where no earlier frame exists.
  return layer.visible_record && frame > 0 && layer.visible_record->frame + 1 == frame;
}

// Replayed items don't run their code again, so what they read last time is added to the open
// dependency scope here; otherwise a change to it would not reach the list. The two positions
// noted bracket the items' reads, apart from the layer's own reads merged before them. A position
// is 0 when no scope is open.
void merge_kept_reads(App& app, const RetainedLayer& layer, ListLayerState& state) {
  dependency_scope::merge_into_current(app, layer.recorded_paint->dependencies);
  if (layer.recorded_paint->view_ids) app.entities().record_reads(*layer.recorded_paint->view_ids);
  auto positions = dependency_scope::current_positions();
  state.dependency_positions[1] = positions ? (*positions)[0] : 0;
  for (const auto& item : layer.items) dependency_scope::merge_into_current(app, item.second.dependencies);
  positions = dependency_scope::current_positions();
  state.dependency_positions[2] = positions ? (*positions)[0] : 0;
}

// The items the plan asks for that the layout did not build: rendered and measured once,
// and that element is the one prepainted.
class PlannedItems {
 public:
  PlannedItems(Window& window, App& app, ListLayerPrepaint& list) : window_(window), app_(app), list_(list) {}

  // Asking for a height can render the item: when neither the list nor the layer's entries give
  // one, the item is built and measured now, and its element waits in the map for take. Planning
  // can therefore run item code.
  float height(const RetainedLayer& layer, uint64_t index) {
    std::optional<float> known =
        list_planning::item_height(measured_height(list_.list, index), layer.items, index, window_.scale_factor());
    if (known) return *known;
    return render(index).second;
  }
  bool rendered(uint64_t index) const { return rendered_.contains(index); }
  // Hands the element over and forgets it, so a second take of the same index answers nothing
  // until the item is rendered again.
  std::optional<AnyElement> take(uint64_t index) {
    auto found = rendered_.find(index);
    if (found == rendered_.end()) return std::nullopt;
    AnyElement element = std::move(found->second.first);
    rendered_.erase(found);
    return element;
  }
  // Runs the build and the measurement inside measure_item so that what they read is registered
  // for this index. The width is fixed to the list's content width and the height is left to the
  // content. The returned reference points into the map and ends with take or with another render
  // of the same index.
  std::pair<AnyElement&, float> render(uint64_t index) {
    std::optional<AnyElement> element;
    Size<Pixels> size;
    measure_item(window_, app_, index, [&] {
      element.emplace(list_.render_item(index, window_, app_));
      const Size<AvailableSpace> space{AvailableSpace::definite(list_.content_width), AvailableSpace::min_content()};
      size = window_.layout_engine_slot()->call_measure(window_, *element, index, space, app_);
    });
    auto& slot = rendered_.insert_or_assign(index, std::pair{std::move(*element), size.height.value}).first->second;
    return {slot.first, slot.second};
  }

 private:
  Window& window_;
  App& app_;
  ListLayerPrepaint& list_;
  std::map<uint64_t, std::pair<AnyElement, float>> rendered_;
};

list_stale_items::HoverProbe hover_probe(Window& window) {
  list_stale_items::HoverProbe probe;
  probe.pointer = {window.pointer_position(), window.pointer_capture(), window.hover_suppressed()};
  probe.previous_hitboxes = window.rendered_frame().hitboxes;
  probe.scale = window.scale_factor();
  return probe;
}

void replay_kept_entries(Window& window, RetainedLayer& layer, ListLayerState& state) {
  const float scale = window.scale_factor();
  // Exact comparison of floats is enough because translations are whole device pixels. With no
  // previous translation the entries count as moved.
  const bool unchanged = layer.previous_translation && layer.previous_translation->x == state.translation.x &&
                         layer.previous_translation->y == state.translation.y;
  LayoutEngine& engine = *window.layout_engine_slot();
  for (uint64_t key : state.kept_keys) {
    auto found = layer.items.find(key);
    if (found == layer.items.end()) continue;
    ListItemEntry& entry = found->second;
    // Element states are carried over for an entry unless it is marked for rebuilding or its item
    // is due to be rebuilt next frame. When they are, their keys also join the next frame's
    // accessed list.
    const bool copy_states = !entry.rebuild && !state.refresh_sets.rebuild_next_frame.contains(key);
    engine.claim(entry.layout_node_ids);
    if (copy_states) {
      auto& accessed = window.next_frame().element_states.accessed;
      accessed.insert(accessed.end(), entry.element_state_keys.begin(), entry.element_state_keys.end());
    }
    // Translations are in device pixels and the replay wants logical ones: recorded at y 10 and
    // now at 30 with a scale of 2, the entry moves by (30 - 10) / 2 = 10.
    Point<Pixels> delta{Pixels((state.translation.x - entry.recorded_translation.x) / scale),
                        Pixels((state.translation.y - entry.recorded_translation.y) / scale)};
    entry.prepaint = RetainedLayer::replay_prepaint(window, entry.prepaint, entry.hitboxes, delta, state.viewport,
                                                    unchanged, copy_states);
    ++engine.counters().list_items_kept;
  }
  // The claims above are the kept items' own: the next item closed must not take them for its
  // layout nodes.
  if (state.layout_node_counts) state.layout_node_counts->second = engine.recorded_count();
}

// Prepaints the items to paint that the layout did not lay out, where the plan puts them;
// answers those whose fresh height disagrees with the plan out of view, left out this frame.
std::vector<uint64_t> prepaint_prepared(Window& window, App& app, ListLayerPrepaint& list, PlannedItems& built,
                                        ListLayerState& state, const list_planning::PlannedPositions& planned) {
  const uint64_t owner = list_identity(list.list);
  const float scale = window.scale_factor();
  const float anchor_x = state.anchor->origin.x.value;
  const float view_top = state.viewport.origin.y.value;
  const float view_bottom = view_top + state.viewport.size.height.value;
  std::vector<uint64_t> height_changed;
  std::vector<std::pair<uint64_t, AnyElement>> prepainted;
  // Laid-out items were already prepainted by the list itself; a second prepaint here would double
  // their outputs.
  KeySet laid_out(state.laid_out_items.begin(), state.laid_out_items.end());
  std::vector<std::pair<uint64_t, float>> to_prepaint;
  for (const auto& [index, bounds] : state.item_bounds) {
    if (!laid_out.contains(index)) to_prepaint.emplace_back(index, bounds.origin.y.value);
  }
  for (const auto& [index, top] : to_prepaint) {
    std::optional<AnyElement> element = built.take(index);
    // An element already in the map was rendered while planning, so the plan used its real height.
    // Without one the planned height came from an earlier measurement, and the fresh one has to be
    // compared with it. The index must have a planned position, since at throws otherwise.
    if (!element) {
      const float height = built.render(index).second;
      element = built.take(index);
      const float planned_height = planned.at(index).height;
      // Touching an edge counts as outside: with a view from 100 to 500, an item at 60 with height
      // 40 ends at 100 and is out of view.
      const bool out_of_view = top + planned_height <= view_top || top >= view_bottom;
      // The tolerance is a hundredth of a device pixel: at scale 2 a difference of 0.004 gives
      // 0.008 and passes, while 0.01 gives 0.02 and drops the item. An item in view is prepainted
      // even if its height differs, so no gap shows.
      if (out_of_view && scale * std::fabs(height - planned_height) >= 0.01f) {
        height_changed.push_back(index);
        continue;
      }
    }
    const bool opened = list_item_hooks::begin_item(window, app, owner, index).first;
    window.push_content_mask(list.bounds);
    element->prepaint_at({Pixels(anchor_x), Pixels(top)}, window, app);
    window.pop_content_mask();
    // Closes the item's record only if begin_item opened one, keeping the two hooks paired.
    if (opened) list_item_hooks::finish_item(window, app, owner);
    prepainted.emplace_back(index, std::move(*element));
  }
  state.prepainted_items = std::move(prepainted);
  return height_changed;
}

}  // namespace

bool begin(Window& window, App& app, ListStateData& list, const Bounds<Pixels>& bounds) {
  if (!list_layers_usable(window)) return false;
  WindowLayers& layers = list_layers_of(window);
  const uint64_t owner = list_identity(list);
  GlobalElementId id = list_item_hooks::layer_id(window, owner);
  const Bounds<Pixels> viewport = pixel_bounds(clip_to(window.content_mask().bounds, scene_bounds(bounds)));
  // Scrolling down moves the content up, hence the sign: a scroll distance of 120 becomes an
  // offset of -120 before snapping.
  const Point<Pixels> snapped =
      snap_offset_to_device({Pixels(0), Pixels(-list.scroll_distance())}, window.scale_factor());
  // What a view read of the list's end holds in this frame while the end state does, however
  // far the list scrolled since.
  layers.invalidation.cell_kinds[list.scroll_cell->id] = static_cast<uint8_t>(end_state(list));

  // A changed item count blocks view reuse for this frame, and has to be noted before the policy
  // decides. The count is stored at once, so the block lifts on the next begin with the same
  // count.
  if (RetainedLayer* layer = layers.map.get(id)) {
    layer->policy.view_reuse_blocked = layer->list_item_count != list.count();
    layer->list_item_count = list.count();
  }
  LayerDecision decision = layer_policy::decide(
      window, app, id, bounds, {bounds.size.width.value, bounds.size.height.value}, {snapped.x.value, snapped.y.value});
  decision = RetainedLayer::confirm_decision(window, id, decision);
  // Noted before the early return, so it happens for a directly painted list too.
  window_layers::note_element(window, id, list.scroll_cell);
  if (decision == LayerDecision::PaintDirect) return false;

  RetainedLayer& layer = layers.map.ensure(id, layers.ids, layers.frame);
  // Entries survive only if the policy chose reuse, the layer already holds a list's recorded
  // paint, and its ranges still point into the previous frame. Otherwise the layer records from
  // scratch.
  const bool keep = decision == LayerDecision::Reuse && layer.policy.is_list_layer && layer.recorded_paint &&
                    entries_current(layer, layers.frame);
  ListLayerState state;
  state.owner = owner;
  state.keep = keep;
  state.item_reuse_allowed = keep && !layer.policy.reused_despite_notify;
  const PrepaintIndex start = window.prepaint_index();
  state.start_positions = {start, start, start};
  list_dependencies::open(app, state);
  state.dependency_positions[0] = state.dependency_scope->entities;
  // Both counts start at the current log length, so nodes recorded before the list are not
  // attributed to its items.
  const uint64_t nodes = window.layout_engine_slot()->recorded_count();
  state.layout_node_counts = std::pair{nodes, nodes};
  if (keep) {
    for (const auto& [key, entry] : layer.items) {
      if (entry_went_stale(window, app, entry)) state.refresh_sets.stale.insert(key);
    }
  }
  state.viewport = viewport;
  state.region = viewport;
  state.snapped_offset = snapped;
  // The paint record and the merged reads are both derived from the local state, so they come
  // before it is moved into the layer.
  layers.set_current(list_item_hooks::new_paint_record(id, state));
  if (keep) merge_kept_reads(app, layer, state);
  layer.list_state = std::move(state);
  return true;
}

void measure_item(Window& window, App& app, uint64_t index, FunctionRef<void()> measure) {
  std::optional<TakenListItemContext> context = list_item_hooks::take_context(window, app);
  measure();
  list_item_hooks::register_item(window, app, index, context);
}

void start_item(Window& window, App& app, const ListStateData& list, uint64_t index, Point<Pixels>& origin) {
  list_planning::ItemHeight height = [&](uint64_t at) { return measured_height(list, at); };
  list_item_hooks::start_item_prepaint(window, app, list_identity(list), index, origin, height);
}

void finish(Window& window, App& app, ListLayerPrepaint& list) {
  WindowLayers& layers = list_layers_of(window);
  // Returning quietly makes the call harmless when begin declined. For a nested list the current
  // layer belongs to the outer one, and the owner check keeps that recording untouched.
  if (!layers.current) return;
  const GlobalElementId id = layers.current->element_id;
  RetainedLayer* found = layers.map.get(id);
  const uint64_t owner = list_identity(list.list);
  if (!found || !found->list_state || found->list_state->owner != owner) return;
  RetainedLayer& layer = *found;
  ListLayerState& state = *layer.list_state;
  list_dependencies::ScopeCloser closer(app, state);
  list_item_hooks::finish_item(window, app, owner);
  // No item was laid out, so there is no position to plan from: the recording is dropped and the
  // paint finds no list state.
  if (!state.anchor) {
    layers.take_current();
    layer.list_state.reset();
    return;
  }
  const float scale = window.scale_factor();
  PlannedItems built(window, app, list);
  // The first callback may render an item to learn its height, the second tells whether that
  // happened, and the third answers from the list's measurements alone.
  list_frame_plan::ItemSizes sizes{[&](uint64_t index) { return built.height(layer, index); },
                                   [&](uint64_t index) { return built.rendered(index); },
                                   [&](uint64_t index) { return measured_height(list.list, index); }};
  list_frame_plan::WalkInput walk_input{layer.items,
                                        *state.anchor,
                                        list.list.count(),
                                        state.keep,
                                        layer.previous_translation,
                                        state.viewport,
                                        list.bounds,
                                        layer.recorded_paint.has_value(),
                                        scale};
  list_frame_plan::Walk walk = list_frame_plan::walk_items(walk_input, sizes);
  // The walk may withdraw the permission to keep entries, and the paint plan below may do so
  // again, so the state takes the newest answer each time.
  state.keep = walk.keep;
  state.translation = walk.translation;

  list_stale_items::StaleSets sets = list_stale_items::stale_items(layer, walk.keep, walk.translation, walk.visible,
                                                                   state.refresh_sets.stale, hover_probe(window));
  state.refresh_sets.refresh = std::move(sets.refresh);
  state.refresh_sets.rebuild_next_frame = std::move(sets.rebuild_next_frame);

  // Reads the rebuild set from the state because it was moved out of the stale sets just above,
  // while the reusable set still lives there.
  list_frame_plan::PaintInput paint_input{layer.items,
                                          walk,
                                          sets.reusable,
                                          state.refresh_sets.rebuild_next_frame,
                                          state.laid_out_items,
                                          layer.added_since_rebuild,
                                          state.anchor->origin.x.value,
                                          list.content_width,
                                          state.viewport,
                                          scale};
  list_frame_plan::PaintPlan plan = list_frame_plan::plan_paint(paint_input);
  state.keep = plan.keep;
  state.translation = plan.translation;
  state.prepared_range = plan.prepared;
  state.retained_range = plan.retained;
  state.kept_keys = std::move(plan.kept_keys);
  state.visible_range = walk.visible;
  state.item_bounds = std::move(plan.item_bounds);
  state.region = plan.region;
  layers.current->content_bounds = plan.region;
  if (!state.keep) state.refresh_sets.refresh.clear();

  // Replay comes first so that its layout node claims are counted before prepared items open
  // records of their own.
  replay_kept_entries(window, layer, state);
  std::vector<uint64_t> height_changed = prepaint_prepared(window, app, list, built, state, walk.planned);
  // Taken after both the replay and the fresh prepaints, so the list's prepaint range ends past
  // the outputs of both.
  state.start_positions[2] = window.prepaint_index();
  layers.take_current();
  // Items left out have no prepainted element, so their bounds go too and the paint is not told to
  // expect them.
  for (uint64_t index : height_changed) state.item_bounds.erase(index);
}

}  // namespace brix::list_layer_prepaint

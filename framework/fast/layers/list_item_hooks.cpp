/*
 * Notes what each list item used while its list's layer is being recorded: hitbox masks, layout
 * nodes, element states, reads and leases. take_context takes the positions at the start of a
 * stretch of work, and register_item turns them into ranges filed under a key. begin_item and
 * finish_item bracket an item's prepaint, and finish_item folds the registrations with its key
 * into one record. Ranges are positions in growing logs, so each start must be taken before the
 * work it covers. The open recording's ListLayerState is the shared store.
 */
#include "framework/fast/layers/list_item_hooks.h"

#include <algorithm>
#include <memory>

#include "base/panic.h"
#include "framework/app/app.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/layout/layout_engine.h"
#include "framework/window/window.h"

namespace brix::list_item_hooks {
namespace {

// How far past the viewport the hitbox masks of list items may reach, logical pixels.
constexpr float kHitboxReach = 1'000'000;

LayoutEngine& engine_of(Window& window) {
  LayoutEngine* engine = window.layout_engine_slot().get();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  return *engine;
}

// The state of the list layer whose recording is open, when there is one.
ListLayerState* recording_list_state(Window& window) {
  WindowLayers& layers = *window.retained().layers;
  if (!layers.current) return nullptr;
  RetainedLayer* layer = layers.map.get(layers.current->element_id);
  return layer && layer->list_state ? &*layer->list_state : nullptr;
}

ListLayerState* owned_state(Window& window, uint64_t owner) {
  // A recording that belongs to another owner counts as none, so a list does not write into a
  // state that is not its own.
  ListLayerState* state = recording_list_state(window);
  return state && state->owner == owner ? state : nullptr;
}

bool in_range(uint64_t value, uint64_t low, uint64_t high) { return low <= value && value <= high; }

std::vector<uint64_t> attributed_layout_nodes(const ListLayerState& state, std::span<const uint64_t> log,
                                              uint64_t key) {
  std::vector<uint64_t> nodes;
  // Entries before this position were dealt with when earlier items finished. With 10 dealt with,
  // a log of 14 and another item's registration over [11, 13), the loop gives this item entries 10
  // and 13.
  uint64_t attributed = state.layout_node_counts->second;
  for (uint64_t at = attributed; at < log.size(); ++at) {
    // Nodes made while another item was measured are that item's.
    bool foreign = std::any_of(state.registrations.begin(), state.registrations.end(), [&](const auto& r) {
      return r.key != key && r.layout_nodes.start <= at && at < r.layout_nodes.end;
    });
    if (!foreign) nodes.push_back(log[at]);
  }
  // The key's newest registration adds nodes from before the attributed position, made when the
  // item was measured ahead of another item's finish. Over [4, 7) with 10 attributed it adds 4, 5
  // and 6. Over [11, 13) the bound of 10 lies before the start, so nothing the loop took is added
  // twice.
  auto own = std::find_if(state.registrations.rbegin(), state.registrations.rend(),
                          [&](const auto& r) { return r.key == key; });
  if (own != state.registrations.rend()) {
    uint64_t bound = std::min(attributed, own->layout_nodes.end);
    if (in_range(bound, own->layout_nodes.start, log.size())) {
      nodes.insert(nodes.end(), log.begin() + static_cast<ptrdiff_t>(own->layout_nodes.start),
                   log.begin() + static_cast<ptrdiff_t>(bound));
    }
  }
  return nodes;
}

}  // namespace

uint64_t read_log_position() {
  // Zero stands for no open dependency scope, so a range taken wholly outside one is empty.
  auto positions = dependency_scope::current_positions();
  return positions ? (*positions)[0] : 0;
}

uint64_t lease_count(App& app) {
  return dependency_scope::current_positions() ? app.entities().change_tracking().tracked_change_counter : 0;
}

std::optional<ListItemContext>& item_context() {
  thread_local std::optional<ListItemContext> context;
  return context;
}

GlobalElementId layer_id(Window& window, uint64_t identity) {
  // The name is on the stack only while the id is interned; without the pop, later ids would nest
  // under it.
  window.push_element_id(ElementId::named_integer(SharedString::from_static("fast-list"), identity));
  GlobalElementId id = window.intern_global_element_id();
  window.pop_element_id();
  return id;
}

std::optional<TakenListItemContext> take_context(Window& window, App& app) {
  // The slot is emptied before the early returns, so a context turned away here cannot be picked
  // up by a later item.
  std::optional<ListItemContext> taken = std::exchange(item_context(), std::nullopt);
  LayoutEngine* engine = window.layout_engine_slot().get();
  if (engine && engine->measuring_depth() > 0) return std::nullopt;
  ListLayerState* state = recording_list_state(window);
  if (!state || state->open_item || !state->layout_node_counts) return std::nullopt;
  return TakenListItemContext{taken, engine_of(window).recorded_count(), read_log_position(), lease_count(app),
                              window.next_frame().element_states.accessed.size()};
}

void register_item(Window& window, App& app, uint64_t key, const std::optional<TakenListItemContext>& context) {
  if (!context) return;
  LayoutEngine& engine = engine_of(window);
  ListLayerState* state = recording_list_state(window);
  if (!state) return;
  uint64_t start_keys = context->element_states;
  uint64_t start_log = context->read_log;
  // The slot's context may move the starts back, but only for the same item and no further than
  // the state's own first positions. With a first position of 3 and a start of 8, an earlier 5 is
  // taken and a 2 is ignored.
  if (context->item && context->item->index == key) {
    if (in_range(context->item->element_states, state->start_positions[0].accessed_element_states, start_keys)) {
      start_keys = context->item->element_states;
    }
    if (in_range(context->item->read_log, state->dependency_positions[0], start_log)) {
      start_log = context->item->read_log;
    }
  }
  const auto& accessed = window.next_frame().element_states.accessed;
  std::vector<ElementStateKey> keys;
  if (start_keys < accessed.size()) keys.assign(accessed.begin() + static_cast<ptrdiff_t>(start_keys), accessed.end());
  state->registrations.push_back({std::move(keys),
                                  key,
                                  {context->layout_nodes, engine.recorded_count()},
                                  {start_log, read_log_position()},
                                  {context->leases, lease_count(app)}});
}

std::pair<bool, uint64_t> begin_item(Window& window, App& app, uint64_t owner, uint64_t key) {
  PrepaintIndex start = window.prepaint_index();
  uint64_t leases = lease_count(app);
  ListLayerState* state = owned_state(window, owner);
  // Refusing a second open item keeps the first one's start positions intact. The lease count is
  // returned either way.
  if (!state || state->open_item) return {false, leases};
  uint64_t masks = window.retained().layers->current->hitbox_masks.size();
  state->open_item = OpenListItem{key, start, masks, read_log_position(), leases};
  return {true, leases};
}

void finish_item(Window& window, App& app, uint64_t owner) {
  PrepaintIndex end = window.prepaint_index();
  ListLayerState* state = owned_state(window, owner);
  if (!state) return;
  // Taking the open item out makes a repeated call add no second record.
  std::optional<OpenListItem> open = std::exchange(state->open_item, std::nullopt);
  if (!open) return;
  const std::vector<Bounds<Pixels>>& masks = window.retained().layers->current->hitbox_masks;
  ListItemRecord record;
  record.key = open->key;
  record.prepaint = {open->start, end};
  if (open->hitbox_masks < masks.size()) {
    record.hitbox_masks.assign(masks.begin() + static_cast<ptrdiff_t>(open->hitbox_masks), masks.end());
  }
  LayoutEngine& engine = engine_of(window);
  if (state->layout_node_counts) {
    std::span<const uint64_t> log = engine.recorded_keys();
    record.layout_nodes = attributed_layout_nodes(*state, log, open->key);
    // Moved forward only after the nodes are attributed, as that step reads the old value. The
    // next item starts from here.
    state->layout_node_counts->second = log.size();
  }
  // An item may have several registrations, and each adds its ranges. Element state keys are taken
  // once, in the order they first appear.
  for (const ListItemRegistration& registration : state->registrations) {
    if (registration.key != open->key) continue;
    record.read_log_ranges.push_back(registration.read_log);
    record.lease_ranges.push_back(registration.leases);
    for (const ElementStateKey& key : registration.element_states) {
      if (std::find(record.element_states.begin(), record.element_states.end(), key) == record.element_states.end()) {
        record.element_states.push_back(key);
      }
    }
  }
  record.read_log_ranges.push_back({open->read_log, read_log_position()});
  record.lease_ranges.push_back({open->leases, lease_count(app)});
  state->item_records.push_back(std::move(record));
}

// Closes the previous item before opening the next. The last item has no successor to close it, so
// it stays open until finish_item is called.
void start_item_prepaint(Window& window, App& app, uint64_t owner, uint64_t index, Point<Pixels>& origin,
                         list_planning::ItemHeight& height) {
  if (!owned_state(window, owner)) return;
  finish_item(window, app, owner);
  begin_item(window, app, owner, index);
  ListLayerState* state = owned_state(window, owner);
  if (!state) return;
  state->laid_out_items.push_back(index);
  // The first item laid out becomes the anchor and keeps the origin it was given.
  if (!state->anchor) {
    state->anchor = ListAnchor{index, origin};
    return;
  }
  // Laid out from the anchor, an item lies exactly the known heights away from it.
  std::optional<float> y =
      list_planning::height_between(state->anchor->index, index, state->anchor->origin.y.value, height);
  // When no distance is known, the origin stays as the caller set it.
  if (y) origin.y = Pixels(*y);
}

LayerPaintRecord new_paint_record(const GlobalElementId& id, const ListLayerState& state) {
  LayerPaintRecord record;
  record.element_id = id;
  record.viewport_bounds = state.viewport;
  record.content_bounds = state.region;
  record.extra_offset = state.snapped_offset;
  record.offset = state.translation;
  record.prepaint_positions = {state.start_positions[0], state.start_positions[0]};
  record.offset_cell = std::make_shared<Point<Pixels>>();
  float left = std::min(state.viewport.origin.x.value, state.region.origin.x.value);
  float top = std::min(state.viewport.origin.y.value, state.region.origin.y.value);
  float right = std::max(state.viewport.origin.x.value + state.viewport.size.width.value,
                         state.region.origin.x.value + state.region.size.width.value);
  float bottom = std::max(state.viewport.origin.y.value + state.viewport.size.height.value,
                          state.region.origin.y.value + state.region.size.height.value);
  // The box around viewport and region, widened on all four sides. With tops of 0 and -43 and
  // bottoms of 100 and 197, it starts at -1,000,043 and is 240 + 2,000,000 pixels tall.
  record.hitbox_region =
      Bounds<Pixels>{{Pixels(left - kHitboxReach), Pixels(top - kHitboxReach)},
                     {Pixels(right - left + 2 * kHitboxReach), Pixels(bottom - top + 2 * kHitboxReach)}};
  return record;
}

}  // namespace brix::list_item_hooks

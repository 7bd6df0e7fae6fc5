#include "framework/fast/layers/input_invalidation.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/watched_entities.h"
#include "framework/fast/layers/hover_freeze.h"
#include "framework/fast/layers/layer_invalidation.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/layout/layout_engine.h"
#include "framework/window/hit_testing.h"
#include "framework/window/window.h"

namespace brix::window_layers {
namespace {

// Which translated layers an event concerns.
enum class InputConcerns : uint8_t {
  // Keys travel the focused element's dispatch path.
  HoldingFocus,
  // A pointer move: the layer that recorded the hitbox under the pointer.
  UnderPointer,
  Every,
};

InputConcerns concerns_of(const PlatformInputEvent& event) {
  if (std::holds_alternative<KeyDownEvent>(event) || std::holds_alternative<KeyUpEvent>(event) ||
      std::holds_alternative<ModifiersChangedEvent>(event)) {
    return InputConcerns::HoldingFocus;
  }
  if (std::holds_alternative<MouseMoveEvent>(event)) return InputConcerns::UnderPointer;
  return InputConcerns::Every;
}

// Written as a negation, so that a NaN counts as moved.
bool is_translated(const RetainedLayer& layer) {
  return !(layer.translation_since_paint.x == 0 && layer.translation_since_paint.y == 0);
}

uint64_t change_position(App& app) {
  const ChangeTracking& tracking = app.entities().change_tracking();
  return tracking.change_counter + tracking.tracked_change_counter + app.global_change_counter();
}

ScrollSnapshot snapshot_changes(Window& window, App& app) {
  return {WatchedEntities::current().notify_counts(), window.retained().layers->invalidation.self_notifies,
          change_position(app)};
}

uint64_t count_in(const EntityIdMap<uint64_t>& counts, EntityId id) {
  const uint64_t* count = counts.find(id);
  return count != nullptr ? *count : 0;
}

// What an event is tested against: the focused element, or the topmost hitbox under the
// pointer, and the frame just drawn.
struct InputTarget {
  InputConcerns concerns;
  FocusId focused;
  std::optional<HitboxId> under_pointer;
  std::optional<uint64_t> rendered_frame;
};

// A recording's dispatch nodes name the frame it was last painted in: in any other frame they
// are other nodes, and the layer may hold the focus anywhere.
bool holds_focus(const RetainedLayer& layer, const InputTarget& target, const DispatchTree& tree) {
  if (target.focused.is_none()) return false;
  if (!layer.recorded_paint || !target.rendered_frame || layer.last_painted_frame != target.rendered_frame) return true;
  const PrepaintRange& range = layer.recorded_paint->prepaint_positions;
  uint64_t end = std::min<uint64_t>(range.end.dispatch_nodes, tree.size());
  for (uint64_t node = range.start.dispatch_nodes; node < end; ++node) {
    if (tree.node(node).focus_id == target.focused) return true;
  }
  return false;
}

// A scroll layer's hitboxes, then those its list items recorded.
bool recorded_hitbox(const RetainedLayer& layer, HitboxId hitbox) {
  auto same = [&](const Hitbox& recorded) { return recorded.id == hitbox; };
  if (std::any_of(layer.hitbox_copies.begin(), layer.hitbox_copies.end(), same)) return true;
  return std::any_of(layer.items.begin(), layer.items.end(), [&](const auto& item) {
    return std::any_of(item.second.hitboxes.begin(), item.second.hitboxes.end(), same);
  });
}

bool concerns(const RetainedLayer& layer, const InputTarget& target, const DispatchTree& tree) {
  switch (target.concerns) {
    case InputConcerns::HoldingFocus:
      return holds_focus(layer, target, tree);
    case InputConcerns::UnderPointer:
      return target.under_pointer && recorded_hitbox(layer, *target.under_pointer);
    case InputConcerns::Every:
      return true;
  }
  return true;
}

InputTarget target_of(Window& window, const PlatformInputEvent& event, const WindowLayers& layers) {
  InputTarget target{concerns_of(event), window.focus_id(), std::nullopt, std::nullopt};
  if (layers.frame > 0) target.rendered_frame = layers.frame - 1;
  if (const auto* move = std::get_if<MouseMoveEvent>(&event)) {
    HitTest hit;
    hit_test(window.rendered_frame().hitboxes, move->position, hit);
    if (!hit.ids.empty()) target.under_pointer = hit.ids[0];
  }
  return target;
}

// The owners of the affected layers, each once; `owners_unknown` when one cannot be told
// apart from the others (no owner, or an owner that is not a view).
struct AffectedLayers {
  uint64_t count = 0;
  std::vector<GlobalElementId> owners;
  bool owners_unknown = false;
};

AffectedLayers affected_layers(WindowLayers& layers, const InputTarget& target, const DispatchTree& tree) {
  AffectedLayers affected;
  layers.map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
    if (!is_translated(layer) || !concerns(layer, target, tree)) return;
    ++affected.count;
    if (!layer.owner_view || !last_view_of(*layer.owner_view)) {
      affected.owners_unknown = true;
    } else if (std::find(affected.owners.begin(), affected.owners.end(), *layer.owner_view) == affected.owners.end()) {
      affected.owners.push_back(*layer.owner_view);
    }
  });
  return affected;
}

}  // namespace

void invalidate_layers_for_input(Window& window, const PlatformInputEvent& event, App& app) {
  WindowLayers& layers = *window.retained().layers;
  const auto* wheel = std::get_if<ScrollWheelEvent>(&event);
  if (wheel) hover_freeze::note_scroll_event(window, *wheel, app);
  std::optional<ScrollSnapshot>& snapshot = window.retained().scroll_snapshot;
  snapshot.reset();
  if (layers.map.empty()) return;
  if (wheel) {
    snapshot = snapshot_changes(window, app);
    return;
  }

  const DispatchTree& tree = window.rendered_frame().dispatch_tree;
  AffectedLayers affected = affected_layers(layers, target_of(window, event, layers), tree);
  if (affected.count == 0) return;
  layers.map.for_each([&](const GlobalElementId&, RetainedLayer& layer) {
    if (!is_translated(layer)) return;
    if (affected.owners_unknown || (layer.owner_view && std::find(affected.owners.begin(), affected.owners.end(),
                                                                  *layer.owner_view) != affected.owners.end())) {
      layer.force_record = true;
    }
  });
  for (const GlobalElementId& owner : affected.owners) {
    window.retained().invalidated_ids.insert(owner);
    window.rerender_view_and_ancestors(*last_view_of(owner));
  }
  if (affected.owners_unknown) window.refresh();
  window.draw(app).clear(app.element_arena());
  if (std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot()) {
    engine->counters().layers_invalidated_by_input += affected.count;
  }
}

void carry_over_scroll_notifications(Window& window, App& app) {
  std::optional<ScrollSnapshot> snapshot = std::exchange(window.retained().scroll_snapshot, std::nullopt);
  if (!snapshot || change_position(app) != snapshot->change_position) return;
  const WatchedEntities& watched = WatchedEntities::current();
  EntityIdMap<uint64_t>& self_notifies = window.retained().layers->invalidation.self_notifies;
  snapshot->watched_notifications.for_each([&](const std::pair<EntityId, uint64_t>& before) {
    // A count that went back started again: the entity was let go and watched anew, and the
    // two readings say nothing about each other.
    uint64_t now = watched.notify_count(before.first);
    if (!watched.watched(before.first) || now < before.second) return;
    uint64_t heard = now - before.second;
    uint64_t own_before = count_in(snapshot->self_notifies, before.first);
    uint64_t own_now = count_in(self_notifies, before.first);
    if (own_now > own_before && own_now - own_before < heard) self_notifies[before.first] = own_before + heard;
  });
}

}  // namespace brix::window_layers

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/fx_hash.h"
#include "framework/app/entity_id.h"
#include "framework/app/entity_id_table.h"
#include "framework/app/read_cells.h"
#include "framework/app/state_changes.h"
#include "framework/fast/dependencies.h"
#include "framework/fast/retained_tree.h"
#include "framework/support/function_ref.h"
#include "framework/window/global_element_id.h"

namespace brix {

class App;
class LayerMap;
struct RecordedLayerPaint;

// What an element's state is known by: its own id, or the id of the shared cell it lives in.
using NoteSource = std::variant<GlobalElementId, uint64_t>;

// Which view painted a scrollable element and what its state stood at, so that a change of
// that state invalidates the element's layer.
struct ElementNote {
  EntityId view;
  NoteSource source;
  VersionCellRef cell;  // the shared state's cell, when it has one
  uint64_t version = 0;
  uint64_t frame = 0;
};

// A request for an animation frame, and where it was made: the layer being recorded then,
// if any.
struct AnimationRequest {
  EntityId view;
  std::shared_ptr<const std::vector<ElementId>> path;
  uint64_t path_hash = 0;
  std::optional<GlobalElementId> layer;
  friend bool operator==(const AnimationRequest& a, const AnimationRequest& b);
};

enum class LayerViewState : uint8_t {
  Clean = 0,
  ViewChanged = 1,  // the enclosing view was told of a change, and nothing else moved
  Stale = 2,        // the recording cannot be trusted
};

// A window's record of what changed for its layers in this frame. Reset at the end of every
// draw; animation requests live two frames, element notes 120 frames and as long as their
// element has a layer.
struct LayerInvalidationState {
  LayerInvalidationState();
  ~LayerInvalidationState();

  GlobalElementIdSet invalidated;
  std::vector<StateChange> pending_changes;
  std::unordered_map<GlobalElementId, ElementNote, GlobalElementIdHash> notes;
  // Per view, the notifications the framework caused itself in this frame.
  EntityIdMap<uint64_t> self_notifies;
  // Per shared cell (by id), the part of it this frame reads.
  base::FxHashMap<uint64_t, uint8_t> cell_kinds;
  std::vector<AnimationRequest> animation_requests;
  std::vector<AnimationRequest> previous_animation_requests;
  // Layers something inside changed the composition or ran after-prepaint work while they
  // were recorded.
  std::vector<GlobalElementId> touched;

  // Applies this thread's queued shared-state changes: the notes they concern invalidate
  // their elements and count a notification the framework caused.
  void begin_frame();
  // The notes the change concerns invalidate their elements, each counting a notification of
  // its view that the framework caused.
  void invalidate_noted_elements(const StateChange& change);
  void note_element_paint(const GlobalElementId& element, ElementNote note);
  void note_animation_request(AnimationRequest request);
  void end_frame(uint64_t frame, const LayerMap& layers);

  const ElementNote* note(const GlobalElementId& element) const;
  void add_pending_change(StateChange change);
  bool has_pending_change(const StateChange& change) const;
};

// Whether `id`'s path begins with all of `prefix`'s (an empty prefix begins every path).
bool path_starts_with(const GlobalElementId& id, const GlobalElementId& prefix);
bool path_starts_with(const std::vector<ElementId>& path, const GlobalElementId& prefix);
// The view a path ends in, if it ends in one.
std::optional<EntityId> last_view_of(const GlobalElementId& id);

// Whether a shared-cell read no longer holds: its part reads another way this frame, its cell
// moved, or a change of it is pending.
bool cell_changed(const LayerInvalidationState& state, const CellRead& read);
// Whether any of the set's shared-cell reads no longer holds.
bool cells_changed(const LayerInvalidationState& state, const DependencySet& set);

// What the layer checks read of the window: its retained-view state in this draw.
struct LayerCheckContext {
  App& app;
  const LayerInvalidationState& state;
  const LayerMap& layers;
  // The retained views around the element, the innermost last.
  std::span<const GlobalElementId> open_node_ids;
  const RetainedTree& rendered_tree;
  const EntityIdSet& dirty_views;
  const EntityIdSet& splice_views;
  const EntityIdMap<std::pair<uint64_t, uint64_t>>& rendered_views;
  // The views being rendered, the innermost last.
  std::span<const EntityId> view_stack;
  FunctionRef<bool(std::span<const HoverRead>)> hover_reads_unchanged;
};

// The checks of one layered element's recording against what changed.
namespace layer_invalidation {
bool is_element_invalidated(const LayerCheckContext& cx, const GlobalElementId& element);
bool note_has_owner_and_cell(const LayerCheckContext& cx, const GlobalElementId& element);
bool descendant_invalidated(const LayerCheckContext& cx, const GlobalElementId& element);
LayerViewState view_state(const LayerCheckContext& cx, const GlobalElementId& element,
                          const std::optional<NoteSource>& source);
bool content_valid(const LayerCheckContext& cx, const GlobalElementId& element, const RecordedLayerPaint& recording);
bool only_view_changed(const LayerCheckContext& cx, const GlobalElementId& element,
                       const RecordedLayerPaint& recording);
bool has_pending_changes(const LayerCheckContext& cx, const GlobalElementId& element);
bool animation_inside(const LayerCheckContext& cx, const GlobalElementId& element);
bool animation_outside(const LayerCheckContext& cx, const GlobalElementId& element);
bool layer_tracks_view(const LayerCheckContext& cx, const GlobalElementId& element, EntityId view);
// Whether what the set read changed, the element's own shared state (`source`) aside.
bool dependencies_dirty(const LayerCheckContext& cx, const DependencySet& set, const std::optional<NoteSource>& source);
}  // namespace layer_invalidation

}  // namespace brix

/*
 * Decides whether a layer's recorded paint still matches what would be painted now.
 * LayerInvalidationState gathers the facts: begin_frame turns queued state changes into
 * invalidated elements, painting adds notes and animation requests, and end_frame clears or ages
 * them, so the checks have to run between the two. The functions in layer_invalidation only read
 * that state through a LayerCheckContext, together with the retained tree, the dirty views and the
 * layer store. content_valid and only_view_changed run the same chain of checks and differ only in
 * the view_state answer they accept.
 */
#include "framework/fast/layers/layer_invalidation.h"

#include <algorithm>

#include "framework/app/app.h"
#include "framework/app/watched_entities.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/window/dependency_index.h"

namespace brix {

namespace {

// A list's items are laid out under a child named so; they count as children of the list's
// parent element.
constexpr std::string_view kListChildName = "fast-list";

// Ids of another kind than a name never match, since get_if yields null for them.
bool is_list_child(const ElementId& id) {
  const auto* name = std::get_if<element_id::Name>(&id.value());
  return name != nullptr && name->name.view() == kListChildName;
}

// A null path and an empty one count as the same. Sizes are compared first, so neither pointer is
// dereferenced unless both paths hold elements, and a shared path needs no walk through its
// elements.
bool same_path(const AnimationRequest& a, const AnimationRequest& b) {
  size_t a_size = a.path ? a.path->size() : 0;
  size_t b_size = b.path ? b.path->size() : 0;
  if (a_size != b_size) return false;
  return a_size == 0 || a.path == b.path || *a.path == *b.path;
}

// A path starts with itself, so callers that want strict descendants must compare sizes as well.
bool starts_with(std::span<const ElementId> path, std::span<const ElementId> prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The span borrows from the id's path and must not outlive it. A null path gives an empty span,
// which as a prefix matches every path.
std::span<const ElementId> elements(const GlobalElementId& id) {
  if (!id.path) return {};
  return *id.path;
}

std::span<const ElementId> elements(const AnimationRequest& request) {
  if (!request.path) return {};
  return *request.path;
}

// Visits this frame's requests and then the last frame's, so a request still counts in the frame
// after the one that made it.
template <class Visit>
void for_each_request(const LayerInvalidationState& state, Visit visit) {
  for (const AnimationRequest& request : state.animation_requests) visit(request);
  for (const AnimationRequest& request : state.previous_animation_requests) visit(request);
}

bool view_requested_animation(const LayerInvalidationState& state, EntityId view) {
  bool found = false;
  for_each_request(state, [&](const AnimationRequest& request) { found = found || request.view == view; });
  return found;
}

// Returns the cell id when the source is a shared cell, and null when there is no source or it is
// an element's own id. The pointer points into the argument, so the source must outlive it.
const uint64_t* source_cell(const std::optional<NoteSource>& source) {
  return source ? std::get_if<uint64_t>(&*source) : nullptr;
}

std::optional<NoteSource> note_source(const LayerCheckContext& cx, const GlobalElementId& element) {
  const ElementNote* note = cx.state.note(element);
  if (note == nullptr) return std::nullopt;
  return note->source;
}

// The innermost retained view around the element, as its id and its view.
struct EnclosingView {
  const GlobalElementId* id = nullptr;
  std::optional<EntityId> view;
};

// Has three outcomes: no open node gives a null id, a node whose path does not end in a view gives
// an id without a view, and otherwise both are set. The id points into the context's span of open
// nodes.
EnclosingView enclosing_view(const LayerCheckContext& cx) {
  if (cx.open_node_ids.empty()) return {};
  const GlobalElementId& top = cx.open_node_ids.back();
  return {&top, last_view_of(top)};
}

// The entity list is held by a shared pointer, so a filtered list is built anew instead of erasing
// in place, which would alter the set for its other holders. Only the entities are filtered;
// cells, versions and updates stay as they were. A set that does not name the entity comes back
// with its list still shared.
DependencySet without_entity(const DependencySet& set, EntityId removed) {
  if (!set.entities || std::find(set.entities->begin(), set.entities->end(), removed) == set.entities->end()) {
    return set;
  }
  DependencySet copy = set;
  auto kept = std::make_shared<std::vector<EntityId>>();
  for (EntityId id : *set.entities) {
    if (id != removed) kept->push_back(id);
  }
  copy.entities = std::move(kept);
  return copy;
}

bool reads_cell(const DependencySet& set, uint64_t cell) {
  if (!set.cells) return false;
  return std::any_of(set.cells->begin(), set.cells->end(),
                     [&](const CellRead& read) { return read.cell && read.cell->id == cell; });
}

// Passes only if every check holds: what the recording read, its hover reads, the elements below
// it, the views painted in it and finally the enclosing view, whose state must be exactly the
// wanted one. Any other view state fails, even a cleaner one.
bool content_checks_pass(const LayerCheckContext& cx, const GlobalElementId& element,
                         const RecordedLayerPaint& recording, LayerViewState wanted) {
  std::optional<NoteSource> source = note_source(cx, element);
  if (layer_invalidation::dependencies_dirty(cx, recording.dependencies, source)) return false;
  if (recording.hover_reads && !recording.hover_reads->empty() && !cx.hover_reads_unchanged(*recording.hover_reads)) {
    return false;
  }
  if (layer_invalidation::descendant_invalidated(cx, element)) return false;
  if (recording.view_ids) {
    for (EntityId view : *recording.view_ids) {
      // A changed view spoils the recording unless one of the layer's items lists it.
      bool changed = cx.dirty_views.contains(view) || cx.splice_views.contains(view);
      if (changed && !layer_invalidation::layer_tracks_view(cx, element, view)) return false;
    }
  }
  return layer_invalidation::view_state(cx, element, source) == wanted;
}

}  // namespace

// The hashes are compared before the paths, so most unequal requests are told apart without
// walking their elements.
bool operator==(const AnimationRequest& a, const AnimationRequest& b) {
  return a.view == b.view && a.path_hash == b.path_hash && same_path(a, b) && a.layer == b.layer;
}

LayerInvalidationState::LayerInvalidationState() = default;
LayerInvalidationState::~LayerInvalidationState() = default;

const ElementNote* LayerInvalidationState::note(const GlobalElementId& element) const {
  if (notes.empty()) return nullptr;
  auto found = notes.find(element);
  return found == notes.end() ? nullptr : &found->second;
}

void LayerInvalidationState::add_pending_change(StateChange change) {
  if (!has_pending_change(change)) pending_changes.push_back(std::move(change));
}

bool LayerInvalidationState::has_pending_change(const StateChange& change) const {
  return std::find(pending_changes.begin(), pending_changes.end(), change) != pending_changes.end();
}

// Taking the changes empties the queue, so a second call in the same frame counts nothing twice.
// Each change is matched against the notes before it is moved into the pending list, because it
// cannot be relied on after the move.
void LayerInvalidationState::begin_frame() {
  for (StateChange& change : StateChangeQueue::current().take()) {
    invalidate_noted_elements(change);
    add_pending_change(std::move(change));
  }
}

// A note matches by its owner id or by the cell it holds, and counts once even if both match. The
// count is per note, not per change: two elements of view V that noted cell 7 add 2 to V's count
// when cell 7 changes. view_state later subtracts these from the view's notifications.
void LayerInvalidationState::invalidate_noted_elements(const StateChange& change) {
  for (const auto& [element, note] : notes) {
    const auto* owner = std::get_if<GlobalElementId>(&note.source);
    bool owner_matches = change.owner && owner != nullptr && *owner == *change.owner;
    bool cell_matches = note.cell && note.cell->id == change.cell;
    if (!owner_matches && !cell_matches) continue;
    ++self_notifies[note.view];
    invalidated.insert(element);
  }
}

// A later paint replaces the whole note, so its version and frame are those of the latest paint.
void LayerInvalidationState::note_element_paint(const GlobalElementId& element, ElementNote note) {
  notes.insert_or_assign(element, std::move(note));
}

void LayerInvalidationState::note_animation_request(AnimationRequest request) {
  if (std::find(animation_requests.begin(), animation_requests.end(), request) == animation_requests.end()) {
    animation_requests.push_back(std::move(request));
  }
}

// Must run after the frame's last check, since it drops the invalidated elements and pending
// changes the checks rely on.
void LayerInvalidationState::end_frame(uint64_t frame, const LayerMap& layers) {
  invalidated.clear();
  pending_changes.clear();
  self_notifies.clear();
  cell_kinds.clear();
  // This frame's requests become the previous ones and the older ones are dropped, which gives
  // each request its two frames.
  previous_animation_requests = std::exchange(animation_requests, {});
  touched.clear();
  std::erase_if(notes, [&](const auto& entry) {
    // A note from frame 5 stays through frame 124 and goes at 125, unless its element has a layer.
    // Adding to the note's frame instead of subtracting from the current one avoids unsigned
    // wraparound.
    return frame >= entry.second.frame + 120 && layers.get(entry.first) == nullptr;
  });
}

bool path_starts_with(const GlobalElementId& id, const GlobalElementId& prefix) {
  return starts_with(elements(id), elements(prefix));
}

bool path_starts_with(const std::vector<ElementId>& path, const GlobalElementId& prefix) {
  return starts_with(path, elements(prefix));
}

std::optional<EntityId> last_view_of(const GlobalElementId& id) {
  if (id.size() == 0) return std::nullopt;
  const auto* view = std::get_if<element_id::View>(&id.path->back().value());
  if (view == nullptr) return std::nullopt;
  return view->entity;
}

// A read of one part is settled by the part this frame reads, when that is known: a read of part 1
// still holds if the frame reads part 1, even though the cell's version has moved. Otherwise the
// version decides, and then a pending change. The read's cell must not be null.
bool cell_changed(const LayerInvalidationState& state, const CellRead& read) {
  if (read.kind != CellRead::kAnyPart) {
    auto kind = state.cell_kinds.find(read.cell->id);
    if (kind != state.cell_kinds.end()) return kind->second != read.kind;
  }
  if (read.cell->version != read.version) return true;
  return state.has_pending_change(StateChange{std::nullopt, read.cell->id});
}

bool cells_changed(const LayerInvalidationState& state, const DependencySet& set) {
  if (!set.cells) return false;
  return std::any_of(set.cells->begin(), set.cells->end(),
                     [&](const CellRead& read) { return cell_changed(state, read); });
}

namespace layer_invalidation {

// Besides the set filled by begin_frame, this compares the noted cell's version with the one at
// paint time, which catches a cell that moved without a queued change.
bool is_element_invalidated(const LayerCheckContext& cx, const GlobalElementId& element) {
  if (cx.state.invalidated.contains(element)) return true;
  const ElementNote* note = cx.state.note(element);
  return note != nullptr && note->cell && note->cell->version != note->version;
}

bool note_has_owner_and_cell(const LayerCheckContext& cx, const GlobalElementId& element) {
  const ElementNote* note = cx.state.note(element);
  return note != nullptr && std::holds_alternative<GlobalElementId>(note->source) && note->cell != nullptr;
}

// Looks for invalidated elements strictly below the layer. For a list child the last path part is
// dropped, so a layer at a/list/fast-list also answers for a/list/item. The element is then longer
// than the shortened prefix itself, which is why it has to be excluded by name.
bool descendant_invalidated(const LayerCheckContext& cx, const GlobalElementId& element) {
  std::span<const ElementId> prefix = elements(element);
  if (!prefix.empty() && is_list_child(prefix.back())) prefix = prefix.first(prefix.size() - 1);
  auto inside = [&](const GlobalElementId& id) {
    return !(id == element) && id.size() > prefix.size() && starts_with(elements(id), prefix);
  };
  for (const GlobalElementId& id : cx.state.invalidated) {
    if (inside(id)) return true;
  }
  // The set alone is not enough: noted cells may have moved without their elements being in it.
  for (const auto& [id, note] : cx.state.notes) {
    if (inside(id) && is_element_invalidated(cx, id)) return true;
  }
  return false;
}

// Rates the enclosing view for this recording. Every reason for Stale is tested before ViewChanged
// is returned, so a notified view never hides a worse finding.
LayerViewState view_state(const LayerCheckContext& cx, const GlobalElementId& element,
                          const std::optional<NoteSource>& source) {
  EnclosingView enclosing = enclosing_view(cx);
  if (enclosing.id == nullptr) return LayerViewState::Stale;
  bool notified = false;
  if (enclosing.view) {
    EntityId view = *enclosing.view;
    const RetainedLayer* layer = cx.layers.get(element);
    if (layer != nullptr && layer->policy.watched_view == view) {
      uint64_t count = WatchedEntities::current().notify_count(view);
      // Only notifications beyond those the framework caused count. With a watched count of 3, a
      // present count of 5 and one self-caused notification, 2 came since and 1 is left, so the
      // view was notified. A count at or below the watched one gives 0 instead of wrapping.
      uint64_t since = count > layer->policy.watched_count ? count - layer->policy.watched_count : 0;
      const uint64_t* self = cx.state.self_notifies.find(view);
      notified = (self ? *self : 0) < since;
    } else {
      // Without a layer that watches this view there is no count to compare with, so the dirty set
      // decides.
      notified = cx.dirty_views.contains(view);
    }
  }
  RetainedTree::Lookup node_at = cx.rendered_tree.index_of(*enclosing.id);
  if (!node_at.mapped) return LayerViewState::Stale;
  const RetainedNode& node = cx.rendered_tree.node(node_at.index);
  if (!cx.splice_views.empty()) {
    // A node's descendants follow it directly in the tree: a node at 2 with a subtree of 3 covers
    // 3 to 5, so the end is 6. The end is clamped to the tree's size.
    size_t end = std::min(cx.rendered_tree.size(), node_at.index + 1 + node.subtree_size);
    for (size_t i = node_at.index + 1; i < end; ++i) {
      const GlobalElementId& below = cx.rendered_tree.node(i).id;
      if (below.size() <= element.size() || !path_starts_with(below, element)) continue;
      std::optional<EntityId> view = last_view_of(below);
      if (view && cx.splice_views.contains(*view) && !layer_tracks_view(cx, element, *view)) {
        return LayerViewState::Stale;
      }
    }
  }
  // Works on a copy, because the steps below change it. Without render reads the node's own reads
  // are used, with the cells read while building taking the place of its cells if there are any.
  DependencySet reads = node.render_reads ? *node.render_reads : node.own_reads;
  if (!node.render_reads && node.build_cell_reads) reads.cells = node.build_cell_reads;
  if (enclosing.view) {
    // The view's own change is already judged by the notification test above, so it is taken out
    // of its reads here.
    reads = without_entity(reads, *enclosing.view);
    if (const auto* range = cx.rendered_views.find(*enclosing.view)) reads.updates.excluded.push_back(*range);
  }
  // A view that itself reads the element's cell makes the recording stale whether or not the cell
  // moved.
  if (const uint64_t* cell = source_cell(source); cell != nullptr && reads_cell(reads, *cell)) {
    return LayerViewState::Stale;
  }
  if (cells_changed(cx.state, reads)) return LayerViewState::Stale;
  if (notified) return LayerViewState::ViewChanged;
  return dependencies_dirty(cx, reads, source) ? LayerViewState::ViewChanged : LayerViewState::Clean;
}

bool content_valid(const LayerCheckContext& cx, const GlobalElementId& element, const RecordedLayerPaint& recording) {
  return content_checks_pass(cx, element, recording, LayerViewState::Clean);
}

// False for a clean recording too, so for the same context this and content_valid are never both
// true.
bool only_view_changed(const LayerCheckContext& cx, const GlobalElementId& element,
                       const RecordedLayerPaint& recording) {
  return content_checks_pass(cx, element, recording, LayerViewState::ViewChanged);
}

// Needs no recording, so what a recording read, its hover reads and its views are not considered.
bool has_pending_changes(const LayerCheckContext& cx, const GlobalElementId& element) {
  return descendant_invalidated(cx, element) ||
         view_state(cx, element, note_source(cx, element)) != LayerViewState::Clean;
}

// Looks in three places: requests made in the layer or at or below its path, retained views below
// the element that asked for a frame, and, for list layers only, the views painted into the
// recording.
bool animation_inside(const LayerCheckContext& cx, const GlobalElementId& element) {
  bool inside = false;
  for_each_request(cx.state, [&](const AnimationRequest& request) {
    inside = inside || request.layer == element || starts_with(elements(request), elements(element));
  });
  if (inside) return true;
  EnclosingView enclosing = enclosing_view(cx);
  if (enclosing.id != nullptr) {
    RetainedTree::Lookup node_at = cx.rendered_tree.index_of(*enclosing.id);
    if (node_at.mapped) {
      size_t end =
          std::min(cx.rendered_tree.size(), node_at.index + 1 + cx.rendered_tree.node(node_at.index).subtree_size);
      for (size_t i = node_at.index + 1; i < end; ++i) {
        const GlobalElementId& below = cx.rendered_tree.node(i).id;
        if (below.size() <= element.size() || !path_starts_with(below, element)) continue;
        std::optional<EntityId> view = last_view_of(below);
        if (view && view_requested_animation(cx.state, *view)) return true;
      }
    }
  }
  const RetainedLayer* layer = cx.layers.get(element);
  if (layer == nullptr || !layer->policy.is_list_layer || !layer->recorded_paint || !layer->recorded_paint->view_ids) {
    return false;
  }
  const std::vector<EntityId>& views = *layer->recorded_paint->view_ids;
  return std::any_of(views.begin(), views.end(),
                     [&](EntityId view) { return view_requested_animation(cx.state, view); });
}

// Considers only requests of the innermost enclosing view. It can be true together with
// animation_inside, when different requests lie on either side.
bool animation_outside(const LayerCheckContext& cx, const GlobalElementId& element) {
  std::optional<EntityId> view = enclosing_view(cx).view;
  if (!view) return false;
  bool outside = false;
  for_each_request(cx.state, [&](const AnimationRequest& request) {
    if (outside || request.view != *view || request.layer == element) return;
    outside = !starts_with(elements(request), elements(element));
  });
  return outside;
}

bool layer_tracks_view(const LayerCheckContext& cx, const GlobalElementId& element, EntityId view) {
  const RetainedLayer* layer = cx.layers.get(element);
  if (layer == nullptr) return false;
  return std::any_of(layer->items.begin(), layer->items.end(), [&](const auto& item) {
    const auto& views = item.second.views;
    return views && std::find(views->begin(), views->end(), view) != views->end();
  });
}

// Reads of the element's own cell are left out of the versions only; entities, cells and updates
// are tested in full.
bool dependencies_dirty(const LayerCheckContext& cx, const DependencySet& set,
                        const std::optional<NoteSource>& source) {
  const DependencySet* tested = &set;
  // Declared outside the branch because tested may point to it until the end. The set is copied
  // only when it really reads the element's own cell.
  DependencySet without_own_state;
  if (const uint64_t* cell = source_cell(source); cell != nullptr && set.versions) {
    auto reads_own = [&](const VersionRead& read) { return read.cell && read.cell->id == *cell; };
    if (std::any_of(set.versions->begin(), set.versions->end(), reads_own)) {
      without_own_state = set;
      auto kept = std::make_shared<std::vector<VersionRead>>();
      for (const VersionRead& read : *set.versions) {
        if (!reads_own(read)) kept->push_back(read);
      }
      without_own_state.versions = std::move(kept);
      tested = &without_own_state;
    }
  }
  std::optional<EntityId> enclosing = enclosing_view(cx).view;
  // Set when any view on the render stack is dirty, not just the innermost.
  bool include_updates = std::any_of(cx.view_stack.begin(), cx.view_stack.end(),
                                     [&](EntityId view) { return cx.dirty_views.contains(view); });
  std::span<const EntityId> entities;
  if (tested->entities) entities = *tested->entities;
  DependencyIndex index(cx.app.entities().change_tracking());
  if (index.any_changed_since(entities, tested->entity_generation, include_updates)) return true;
  if (index.any_render_update_since(entities, tested->updates)) return true;
  if (globals_or_versions_changed(cx.app, *tested)) return true;
  if (cells_changed(cx.state, *tested)) return true;
  if (cx.dirty_views.empty()) return false;
  // A dirty view that the set read counts as a change, except the enclosing view, which view_state
  // judges by itself.
  return std::any_of(entities.begin(), entities.end(),
                     [&](EntityId id) { return !(enclosing && id == *enclosing) && cx.dirty_views.contains(id); });
}

}  // namespace layer_invalidation

}  // namespace brix

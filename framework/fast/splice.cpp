#include "framework/fast/splice.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "framework/app/app.h"
#include "framework/fast/descendant_context.h"
#include "framework/fast/element_stash.h"
#include "framework/fast/hover_reads.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/node_recording.h"
#include "framework/fast/node_store.h"
#include "framework/window/window.h"

namespace brix {

void SplicedNodeStateDelete::operator()(splice::SplicedNodeState* state) const { delete state; }

namespace splice {

namespace {

LayoutEngine& splice_layout_engine(Window& window) {
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  return *engine;
}

// The engine's counts that move when a build makes or restyles a layout node, or makes one
// the engine keeps no key for.
std::array<uint64_t, 3> layout_change_counters(const LayoutEngine& engine) {
  const LayoutCounters& counters = engine.counters();
  return {counters.nodes_created, counters.style_sets + counters.children_sets, engine.unkeyed_count()};
}

// The view a path ends in, when it ends in one.
std::optional<EntityId> last_view(const GlobalElementId& id) {
  if (id.size() == 0) return std::nullopt;
  const auto* view = std::get_if<element_id::View>(&id.path->back().value());
  if (view == nullptr) return std::nullopt;
  return view->entity;
}

// Whether the window lets the id's kept node serve at all in this draw.
bool window_allows_splice(Window& window, const GlobalElementId& id, App& app) {
  if (window.full_redraw() || app.active_drag()) return false;
  // The kept parts put their accessibility nodes back from the last frame's tree.
  if (const A11yTreeBuilder* a11y = window.a11y_tree(); a11y && !a11y->reuse_allowed()) return false;
  const RetainedWindowState& retained = window.retained();
  if (retained.frame_scale_factor != window.scale_factor()) return false;
  if (retained.invalidated_ids.contains(id)) return false;
  // No node is kept while a retained layer records.
  if (retained.layers->has_current()) return false;
  return !window.next_frame().retained_tree.contains(id);
}

// The chosen descendants cover the node's deferred draws exactly: the kept part recorded
// none, so the deferred-draw list of the spliced node is what its descendants build.
bool deferred_draws_tiled(const RetainedNode& node, const RetainedTree& tree, std::span<const size_t> chosen) {
  uint64_t at = node.prepaint.start.deferred_draws;
  for (size_t index : chosen) {
    const PrepaintRange& range = tree.node(index).prepaint;
    if (range.start.deferred_draws != at) return false;
    at = range.end.deferred_draws;
  }
  return at == node.prepaint.end.deferred_draws;
}

// The descendants of the node to build again: the outermost nodes below it whose views are
// in the splice set. A kept node below it must still hold as it is; a chosen one must be
// able to build alone: at request_layout inside the node's layout, at prepaint (`mode`) as
// a box of its own cached style. Declines with none.
std::optional<std::vector<size_t>> choose_descendants(Window& window, size_t index, App& app,
                                                      node_store::ReuseMode mode) {
  const RetainedTree& tree = window.rendered_frame().retained_tree;
  const RetainedNode& node = tree.node(index);
  const EntityIdSet& splice_views = window.splice_views();
  std::vector<size_t> chosen;
  for (size_t at = index + 1; at <= index + node.subtree_size; at += 1 + tree.node(at).subtree_size) {
    const RetainedNode& below = tree.node(at);
    std::optional<EntityId> view = last_view(below.id);
    if (!view || !splice_views.contains(*view)) {
      // Copied as it is: it must be what a whole-node reuse would accept.
      if (!node_store::subtree_unchanged(window, below, app, mode)) return std::nullopt;
      continue;
    }
    if (!below.snapshot || !is_live(below.paint_state)) return std::nullopt;
    if (mode == node_store::ReuseMode::Prepaint) {
      if (!below.snapshot->view.cached_style()) return std::nullopt;
    } else if (!below.layout || !splice_layout_engine(window).is_within(node.layout->root, below.layout->root)) {
      return std::nullopt;
    }
    chosen.push_back(at);
  }
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

// The tests a kept node passes at request_layout and at prepaint alike: the window lets it
// serve, it is a view that was not notified itself, and what it read and hovered itself did
// not change. Answers its index.
std::optional<size_t> kept_node(Window& window, const GlobalElementId& id, App& app) {
  if (!window_allows_splice(window, id, app)) return std::nullopt;
  // A view notified itself renders; only the views above it splice.
  std::optional<EntityId> view = last_view(id);
  if (!view || window.notified_views().contains(*view)) return std::nullopt;
  RetainedTree::Lookup found = window.rendered_frame().retained_tree.index_of(id);
  if (!found.mapped || !found.live) return std::nullopt;
  return found.index;
}

bool own_reads_unchanged(Window& window, const RetainedNode& node, App& app, node_store::ReuseMode mode) {
  bool stale = mode == node_store::ReuseMode::RequestLayout
                   ? is_stale(app, node.own_reads, node_store::any_rendered_view_dirty(window))
                   : is_stale_ignoring_updates(app, node.own_reads);
  if (stale || cells_changed(window.retained().layers->invalidation, node.own_reads)) return false;
  return !node.own_hover_reads || hover_reads_unchanged(window, *node.own_hover_reads);
}

// The element hash the node's view had under its parent in its last full build.
uint64_t recorded_element_hash(Window& window, const GlobalElementId& id, const ViewSnapshot& snapshot) {
  PathHashStack hashes = std::exchange(window.path_hashes(), PathHashStack{});
  window.path_hashes().push_hash(snapshot.parent_hash);
  uint64_t element_hash = window.path_hashes().push(last_element_id(id));
  window.path_hashes() = std::move(hashes);
  return element_hash;
}

// Gives up a splice whose descendants were built: the kept claims go, and the descendants
// wait in the stash for the render that follows.
void give_up(Window& window, std::span<const uint64_t> kept, std::vector<SpliceEntry>& entries) {
  splice_layout_engine(window).release_claims(kept);
  insert_stashed(window, entries);
}

}  // namespace

const ElementId& last_element_id(const GlobalElementId& id) {
  if (id.size() == 0) base::fatal("a view has an id");
  return id.path->back();
}

std::vector<uint64_t> splice_layout_ids(std::span<const uint64_t> old,
                                        std::span<const std::span<const uint64_t>> removed) {
  bool any_removed = std::any_of(removed.begin(), removed.end(), [](auto ids) { return !ids.empty(); });
  if (!any_removed) return {old.begin(), old.end()};
  // Most often each removed list is one run inside `old`, in order: keep what lies between.
  std::vector<std::pair<size_t, size_t>> kept;
  size_t cursor = 0;
  bool runs = true;
  for (std::span<const uint64_t> ids : removed) {
    if (ids.empty()) continue;
    auto first = std::find(old.begin() + static_cast<ptrdiff_t>(cursor), old.end(), ids.front());
    size_t start = static_cast<size_t>(first - old.begin());
    if (first == old.end() || old.size() - start < ids.size() ||
        !std::equal(ids.begin(), ids.end(), old.begin() + static_cast<ptrdiff_t>(start))) {
      runs = false;
      break;
    }
    if (start > cursor) kept.emplace_back(cursor, start);
    cursor = start + ids.size();
  }
  // The removed keys are few beside the kept ones: a sorted list answers faster than a hash.
  std::vector<uint64_t> dropped;
  for (std::span<const uint64_t> ids : removed) dropped.insert(dropped.end(), ids.begin(), ids.end());
  std::sort(dropped.begin(), dropped.end());
  std::vector<uint64_t> result;
  result.reserve(old.size());
  auto keep = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (!std::binary_search(dropped.begin(), dropped.end(), old[i])) result.push_back(old[i]);
    }
  };
  if (!runs) {
    keep(0, old.size());
    return result;
  }
  if (cursor < old.size()) kept.emplace_back(cursor, old.size());
  // A key a run kept may still belong to a removed list elsewhere.
  for (auto [from, to] : kept) keep(from, to);
  return result;
}

std::vector<ElementStateKey> splice_state_keys(std::span<const ElementStateKey> old,
                                               std::span<const std::span<const ElementStateKey>> removed) {
  std::unordered_set<ElementStateKey, ElementStateKeyHash, ElementStateKeyEqual> dropped;
  for (std::span<const ElementStateKey> keys : removed) dropped.insert(keys.begin(), keys.end());
  std::vector<ElementStateKey> result;
  result.reserve(old.size());
  for (const ElementStateKey& key : old) {
    if (!dropped.contains(key)) result.push_back(key);
  }
  return result;
}

std::shared_ptr<const NodeLayoutRecord> updated_layout_record(std::vector<uint64_t> keys,
                                                              std::vector<ElementStateKey> state_keys,
                                                              const std::shared_ptr<const NodeLayoutRecord>& old) {
  if (keys == old->layout_keys && state_keys == old->state_keys) return old;
  return std::make_shared<const NodeLayoutRecord>(NodeLayoutRecord{old->text_style, old->parent_hash, std::move(keys),
                                                                   std::move(state_keys), old->root, old->base_size});
}

std::optional<SpliceEntry> request_layout_descendant(Window& window, size_t index, App& app) {
  const RetainedNode& node = window.rendered_frame().retained_tree.node(index);
  if (!node.snapshot || !node.layout || node.id.size() == 0) return std::nullopt;
  std::shared_ptr<const ViewSnapshot> snapshot = node.snapshot;
  std::shared_ptr<const ViewContextRecord> context = node.context;
  const GlobalElementId id = node.id;
  const LayoutId recorded_root = node.layout->root;
  LayoutEngine& engine = splice_layout_engine(window);
  std::array<uint64_t, 3> counters = layout_change_counters(engine);
  size_t mark = engine.begin_recording();
  size_t state_keys = window.next_frame().element_states.accessed.size();
  ReadPositions reads = dependency_scope::open(app);
  DescendantContext saved = enter_descendant_context(window, id, *snapshot, *context);

  // Its element hashes as it did under its parent in its last full build.
  PathHashStack hashes = std::exchange(window.path_hashes(), PathHashStack{});
  window.path_hashes().push_hash(snapshot->parent_hash);
  const ElementId& own = last_element_id(id);
  uint64_t element_hash = window.path_hashes().push(own);
  window.element_id_stack().push(own);
  auto [root, layout] = retained_view::request_layout(snapshot->view, id, window, app);
  window.element_id_stack().pop();
  window.path_hashes() = std::move(hashes);
  leave_descendant_context(window, std::move(saved));
  auto [all, unused] = dependency_scope::close(app, reads);

  const std::vector<ElementStateKey>& accessed = window.next_frame().element_states.accessed;
  SpliceEntry entry{.view = snapshot->view,
                    .layout = std::move(layout),
                    .layout_keys = engine.nodes_since(mark),
                    .state_keys = {accessed.begin() + static_cast<ptrdiff_t>(state_keys), accessed.end()},
                    .id = id,
                    .reads = std::move(all),
                    .node = index,
                    .root = root,
                    .element_hash = element_hash,
                    .change = LayoutChange::Unchanged,
                    .kind = SpliceEntryKind::Rerendered,
                    .saved_bounds = {},
                    .dispatch_node = 0,
                    .prepainted = std::nullopt};
  if (root != recorded_root) {
    entry.change = LayoutChange::RootChanged;
  } else if (layout_change_counters(engine) != counters) {
    entry.change = LayoutChange::InnerNodesChanged;
  }
  return entry;
}

std::optional<SplicedNodeState> splice_subtree(Window& window, const GlobalElementId& id, App& app) {
  std::optional<size_t> index = kept_node(window, id, app);
  if (!index) return std::nullopt;
  const RetainedTree& tree = window.rendered_frame().retained_tree;
  const RetainedNode& node = tree.node(*index);
  if (!node.layout) return std::nullopt;
  if (!(node.layout->base_size == window.rem_size().value)) return std::nullopt;
  if (!text_style_equal(*node.layout->text_style, *window.text_style())) return std::nullopt;
  if (!own_reads_unchanged(window, node, app, node_store::ReuseMode::RequestLayout)) return std::nullopt;
  std::optional<std::vector<size_t>> chosen =
      choose_descendants(window, *index, app, node_store::ReuseMode::RequestLayout);
  if (!chosen || !deferred_draws_tiled(node, tree, *chosen)) return std::nullopt;

  std::vector<std::span<const uint64_t>> removed_keys;
  std::vector<std::span<const ElementStateKey>> removed_state_keys;
  for (size_t index : *chosen) {
    const RetainedNode& below = tree.node(index);
    removed_keys.emplace_back(below.layout->layout_keys);
    if (below.prepaint_layout_keys) removed_keys.emplace_back(*below.prepaint_layout_keys);
    removed_state_keys.emplace_back(below.layout->state_keys);
  }
  std::vector<uint64_t> kept = splice_layout_ids(node.layout->layout_keys, removed_keys);
  std::vector<ElementStateKey> kept_state_keys = splice_state_keys(node.layout->state_keys, removed_state_keys);
  uint64_t entity_generation = app.entities().change_tracking().change_counter;
  std::shared_ptr<const NodeLayoutRecord> old_record = node.layout;
  DependencySet subtree_reads = node.subtree_reads;
  LayoutEngine& engine = splice_layout_engine(window);
  size_t unkeyed = engine.unkeyed_count();
  if (!engine.nodes_present(kept)) return std::nullopt;

  std::vector<SpliceEntry> entries;
  bool unchanged = true;
  for (size_t index : *chosen) {
    std::optional<SpliceEntry> entry = request_layout_descendant(window, index, app);
    if (!entry || entry->change == LayoutChange::RootChanged) {
      if (entry) entries.push_back(std::move(*entry));
      give_up(window, kept, entries);
      return std::nullopt;
    }
    if (entry->change != LayoutChange::Unchanged) unchanged = false;
    entries.push_back(std::move(*entry));
  }

  std::vector<ElementStateKey>& accessed = window.next_frame().element_states.accessed;
  accessed.insert(accessed.end(), kept_state_keys.begin(), kept_state_keys.end());
  dependency_scope::merge_into_current(app, subtree_reads);
  std::vector<LayoutSnapshot> layout_checks;
  if (!unchanged) layout_checks = engine.snapshot_layouts(kept);
  std::shared_ptr<const NodeLayoutRecord> record;
  if (engine.unkeyed_count() == unkeyed) {
    for (const SpliceEntry& entry : entries) {
      kept.insert(kept.end(), entry.layout_keys.begin(), entry.layout_keys.end());
      kept_state_keys.insert(kept_state_keys.end(), entry.state_keys.begin(), entry.state_keys.end());
    }
    record = updated_layout_record(std::move(kept), std::move(kept_state_keys), old_record);
  }
  return SplicedNodeState{std::move(entries), std::move(layout_checks), *index, entity_generation, std::move(record)};
}

std::optional<SpliceEntry> rebuild_node(Window& window, size_t index, App& app) {
  const RetainedNode& node = window.rendered_frame().retained_tree.node(index);
  if (!node.snapshot || !node.layout || node.id.size() == 0) return std::nullopt;
  const ViewSnapshot& snapshot = *node.snapshot;
  // Nothing of it is built yet: its own prepaint reads what it reads, measured from now.
  auto [reads, own] = dependency_scope::close(app, dependency_scope::open(app));
  node_recording::FreshNode fresh{node.layout, reads, std::move(own), std::nullopt};
  return SpliceEntry{.view = snapshot.view,
                     .layout = view_layout::CachedStyle{std::move(fresh)},
                     .layout_keys = {},
                     .state_keys = {},
                     .id = node.id,
                     .reads = std::move(reads),
                     .node = index,
                     .root = node.layout->root,
                     .element_hash = recorded_element_hash(window, node.id, snapshot),
                     .change = LayoutChange::Unchanged,
                     .kind = SpliceEntryKind::Rebuilt,
                     .saved_bounds = node.context->bounds,
                     .dispatch_node = 0,
                     .prepainted = std::nullopt};
}

std::optional<SplicedNodeState> prepaint_reusable(Window& window, const GlobalElementId& id,
                                                  const Bounds<Pixels>& bounds,
                                                  std::shared_ptr<const NodeLayoutRecord> layout, App& app) {
  std::optional<size_t> index = kept_node(window, id, app);
  if (!index || !node_store::bounds_unchanged(window, *index, bounds)) return std::nullopt;
  const RetainedTree& tree = window.rendered_frame().retained_tree;
  const RetainedNode& node = tree.node(*index);
  if (!own_reads_unchanged(window, node, app, node_store::ReuseMode::Prepaint)) return std::nullopt;
  std::optional<std::vector<size_t>> chosen = choose_descendants(window, *index, app, node_store::ReuseMode::Prepaint);
  if (!chosen || !deferred_draws_tiled(node, tree, *chosen)) return std::nullopt;
  std::vector<SpliceEntry> entries;
  for (size_t below : *chosen) {
    std::optional<SpliceEntry> entry = rebuild_node(window, below, app);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return SplicedNodeState{
      std::move(entries), {}, *index, app.entities().change_tracking().change_counter, std::move(layout)};
}

}  // namespace splice
}  // namespace brix

// The prepaint of a spliced view: its kept node goes into the next frame's tree with the
// kept parts' outputs and retained nodes copied from the last frame, and each rebuilt
// descendant prepaints in its place between them.
#include <algorithm>

#include "framework/app/app.h"
#include "framework/fast/descendant_context.h"
#include "framework/fast/splice.h"
#include "framework/window/window.h"

namespace brix {

void SplicedPrepaintDelete::operator()(splice::SplicedPrepaint* state) const { delete state; }

namespace splice {

namespace {

// Where one gap of the kept node's prepaint output lay in the last frame, and where its copy
// begins in this one, with the rendered positions of the element-state keys it left out.
struct PrepaintGap {
  PrepaintRange recorded;
  PrepaintIndex copied_at;
  std::vector<uint64_t> skipped_keys;

  PrepaintIndex move(const PrepaintIndex& position) const {
    PrepaintIndex moved = moved_index(position, recorded.start, copied_at);
    auto below = std::lower_bound(skipped_keys.begin(), skipped_keys.end(), position.accessed_element_states);
    moved.accessed_element_states -= static_cast<uint64_t>(below - skipped_keys.begin());
    return moved;
  }
};

// Whether the key belongs to an element inside a rebuilt descendant: its path begins with
// the descendant's whole path.
bool inside_rebuilt(const ElementStateKey& key, std::span<const SpliceEntry> entries) {
  return std::any_of(entries.begin(), entries.end(), [&](const SpliceEntry& entry) {
    size_t length = entry.id.size();
    if (key.id.size() < length || length == 0) return false;
    const std::vector<ElementId>& path = *key.id.path;
    if (!(path[length - 1] == entry.id.path->back())) return false;
    return std::equal(path.begin(), path.begin() + static_cast<ptrdiff_t>(length - 1), entry.id.path->begin());
  });
}

// A kept node copied into the next frame's tree: it shares the old node's records, its
// prepaint ranges lie where the gap's copy put them, and its paint waits for the copy of
// the spliced node's paint.
RetainedNode clone_with_ranges(const RetainedNode& old, const PrepaintRange& ranges) {
  RetainedNode copy = old;
  copy.prepaint = ranges;
  copy.paint_state = is_live(old.paint_state) ? NodePaintState::Copied : NodePaintState::NotPainted;
  return copy;
}

// Copies the retained nodes of the last frame's tree from `first` up to `end` (a gap's
// nodes) into the next frame's tree, noting each with the gap.
void copy_kept_nodes(Window& window, size_t first, size_t end, const PrepaintGap& gap, size_t gap_index,
                     std::vector<std::pair<size_t, size_t>>& copied) {
  const RetainedTree& previous = window.rendered_frame().retained_tree;
  RetainedTree& next = window.next_frame().retained_tree;
  for (size_t index = first; index < end; ++index) {
    const RetainedNode& old = previous.node(index);
    PrepaintRange ranges{gap.move(old.prepaint.start), gap.move(old.prepaint.end)};
    copied.emplace_back(next.insert(clone_with_ranges(old, ranges)), gap_index);
  }
}

// Copies the outputs of one gap and the retained nodes recorded in it.
void copy_gap(Window& window, const PrepaintRange& recorded, size_t first_node, size_t end_node, size_t gap_index,
              std::span<const SpliceEntry> entries, fast_dispatch::SpliceRecord& splice,
              std::vector<fast_dispatch::CopiedDispatchRange>& copies, std::vector<std::pair<size_t, size_t>>& copied) {
  PrepaintGap gap{recorded, window.prepaint_index(), {}};
  gap.skipped_keys = window.reuse_prepaint_gap(
      recorded, splice, copies, [&](const ElementStateKey& key) { return inside_rebuilt(key, entries); });
  copy_kept_nodes(window, first_node, end_node, gap, gap_index, copied);
}

// Brings the dispatch stack to the node the descendant prepainted in last frame (its view
// element's, which the gap before it copied) and answers it; pushes a node of its own when
// that node is not open. Answers whether one was pushed.
std::pair<uint64_t, bool> enter_descendant_dispatch(Window& window, EntityId view, fast_dispatch::SpliceRecord& splice,
                                                    std::span<const fast_dispatch::CopiedDispatchRange> copies) {
  DispatchTree& tree = window.next_dispatch_tree();
  std::optional<size_t> parent = window.rendered_dispatch_tree().view_node_id(view);
  std::optional<size_t> copied = parent ? fast_dispatch::map_dispatch_index(copies, *parent) : std::nullopt;
  if (copied) {
    fast_dispatch::pop_spliced_nodes_to(tree, splice, *parent);
    if (!tree.node_stack().empty() && tree.node_stack().back() == *copied) return {*copied, false};
  }
  return {window.push_dispatch_node(), true};
}

}  // namespace

SplicedPrepaint prepaint_spliced(Window& window, const GlobalElementId& id, SplicedNodeState spliced, App& app) {
  const RetainedTree& previous = window.rendered_frame().retained_tree;
  const RetainedNode& old = previous.node(spliced.node);
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");

  std::vector<std::span<const uint64_t>> rebuilt_keys;
  for (const SpliceEntry& entry : spliced.entries) {
    const RetainedNode& below = previous.node(entry.node);
    if (below.prepaint_layout_keys) rebuilt_keys.emplace_back(*below.prepaint_layout_keys);
  }
  std::vector<uint64_t> kept_keys;
  if (old.prepaint_layout_keys) kept_keys = splice_layout_ids(*old.prepaint_layout_keys, rebuilt_keys);

  RetainedNode node = clone_with_ranges(old, old.prepaint);
  node.paint_state = NodePaintState::NotPainted;
  node.layout = spliced.layout;
  engine->claim(kept_keys);
  window.next_frame().reused = true;
  ++window.retained().counts.nodes_spliced;
  RetainedTree& next = window.next_frame().retained_tree;
  size_t new_index = next.insert(std::move(node));
  RetainedWindowState& retained = window.retained();
  retained.open_nodes.push_back(new_index);
  retained.open_node_ids.push_back(id);
  PrepaintIndex start = window.prepaint_index();

  SplicedPrepaint result{std::move(spliced.entries), {}, spliced.node, new_index};
  fast_dispatch::SpliceRecord splice;
  std::vector<fast_dispatch::CopiedDispatchRange> copies;
  PrepaintIndex cursor = old.prepaint.start;
  size_t cursor_node = spliced.node + 1;
  for (size_t k = 0; k < result.entries.size(); ++k) {
    SpliceEntry& entry = result.entries[k];
    const RetainedNode& below = previous.node(entry.node);
    if (!below.snapshot) base::fatal("called `Option::unwrap()` on a `None` value");
    copy_gap(window, {cursor, below.prepaint.start}, cursor_node, entry.node, k, result.entries, splice, copies,
             result.copied_nodes);
    auto [dispatch_node, pushed] = enter_descendant_dispatch(window, entry.view.entity_id(), splice, copies);
    DescendantContext saved = enter_descendant_context(window, entry.id, *below.snapshot, *below.context);
    Bounds<Pixels> bounds =
        entry.kind == SpliceEntryKind::Rebuilt ? entry.saved_bounds : window.layout_bounds(entry.root);
    window.element_id_stack().push(last_element_id(entry.id));
    PathHashStack::Seed seed = window.path_hashes().replace_seed({entry.element_hash, 0});
    ViewLayoutState layout = std::exchange(entry.layout, view_layout::Taken{});
    entry.prepainted = retained_view::prepaint(entry.view, entry.id, bounds, layout, window, app);
    window.path_hashes().replace_seed(seed);
    if (pushed) window.pop_dispatch_node();
    window.element_id_stack().pop();
    entry.dispatch_node = dispatch_node;
    leave_descendant_context(window, std::move(saved));
    cursor = below.prepaint.end;
    cursor_node = entry.node + 1 + below.subtree_size;
  }
  copy_gap(window, {cursor, old.prepaint.end}, cursor_node, spliced.node + 1 + old.subtree_size, result.entries.size(),
           result.entries, splice, copies, result.copied_nodes);
  fast_dispatch::pop_spliced_nodes(window.next_dispatch_tree(), splice);
  retained.open_node_ids.pop_back();
  retained.open_nodes.pop_back();

  uint64_t counter = app.entities().change_tracking().tracked_change_counter;
  DependencySet reads = old.subtree_reads.clone_with_update_counter(counter);
  for (const SpliceEntry& entry : result.entries) {
    RetainedTree::Lookup rebuilt = next.index_of(entry.id);
    if (!rebuilt.mapped) continue;
    const RetainedNode& built = next.node(rebuilt.index);
    if (built.prepaint_layout_keys) {
      kept_keys.insert(kept_keys.end(), built.prepaint_layout_keys->begin(), built.prepaint_layout_keys->end());
    }
    reads = DependencySet::merge(reads, built.subtree_reads);
  }
  if (reads.entities != old.subtree_reads.entities) reads = without_released_entities(app, std::move(reads));
  // What the descendants read before they built again changed since: that is why they did.
  reads.entity_generation = spliced.entity_generation;

  RetainedNode& written = next.node(new_index);
  written.prepaint = {start, window.prepaint_index()};
  written.subtree_size = next.size() - new_index - 1;
  written.prepaint_layout_keys = std::make_shared<const std::vector<uint64_t>>(std::move(kept_keys));
  written.subtree_reads = std::move(reads);
  written.own_reads = old.own_reads.clone_with_update_counter(counter);
  return result;
}

}  // namespace splice
}  // namespace brix

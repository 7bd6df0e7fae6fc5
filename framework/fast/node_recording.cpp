#include "framework/fast/node_recording.h"

#include <bit>
#include <utility>

#include "framework/app/app.h"
#include "framework/fast/hover_reads.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/fast/layers/layer_store.h"
#include "framework/fast/layers/layer_view_reuse.h"
#include "framework/layout/layout_engine.h"
#include "framework/window/window.h"

namespace brix::node_recording {

namespace {

LayoutEngine& layout_engine(Window& window) {
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  return *engine;
}

HoverReads hover_span(const std::vector<HoverRead>& reads, size_t start) {
  return std::make_shared<const std::vector<HoverRead>>(reads.begin() + static_cast<ptrdiff_t>(start), reads.end());
}

// The span from `start` on without the ranges nested records took, in list order.
HoverReads own_hover_span(const std::vector<HoverRead>& reads, size_t start, const std::vector<LogRange>& nested) {
  auto own = std::make_shared<std::vector<HoverRead>>();
  size_t cursor = start;
  for (const LogRange& range : nested) {
    if (cursor < range.start) {
      own->insert(own->end(), reads.begin() + static_cast<ptrdiff_t>(cursor),
                  reads.begin() + static_cast<ptrdiff_t>(range.start));
    }
    cursor = std::max<size_t>(cursor, range.end);
  }
  if (cursor < reads.size()) own->insert(own->end(), reads.begin() + static_cast<ptrdiff_t>(cursor), reads.end());
  return own;
}

HoverReads joined_hover_reads(const HoverReads& first, const std::vector<HoverRead>& then) {
  if (!first || first->empty()) return std::make_shared<const std::vector<HoverRead>>(then);
  auto joined = std::make_shared<std::vector<HoverRead>>(*first);
  joined->insert(joined->end(), then.begin(), then.end());
  return joined;
}

std::shared_ptr<const ViewContextRecord> placeholder_context() {
  static const auto placeholder = std::make_shared<const ViewContextRecord>(
      ViewContextRecord{std::make_shared<const TextStyle>(TextStyle::default_style()), std::nullopt, {}, {}, 1});
  return placeholder;
}

}  // namespace

NodeLayoutScope begin_layout(Window& window, App& app) {
  LayoutEngine& engine = layout_engine(window);
  NodeLayoutScope scope;
  scope.build_mark = engine.begin_recording();
  scope.untracked_nodes = engine.unkeyed_count();
  scope.state_keys = window.next_frame().element_states.accessed.size();
  scope.reads = dependency_scope::open(app);
  scope.text_style = window.text_style();
  scope.base_size = window.rem_size().value;
  scope.parent_hash = window.path_hashes().enclosing();
  return scope;
}

FreshNode finish_layout(Window& window, NodeLayoutScope scope, LayoutId root, App& app) {
  LayoutEngine& engine = layout_engine(window);
  std::vector<uint64_t> keys = engine.nodes_since(scope.build_mark);
  auto [all, own] = dependency_scope::close(app, scope.reads);
  FreshNode fresh{nullptr, std::move(all), std::move(own), std::move(scope.render_reads)};
  // A node without a key is built anew every frame: such a layout cannot be recorded.
  if (engine.unkeyed_count() != scope.untracked_nodes) return fresh;
  const std::vector<ElementStateKey>& accessed = window.next_frame().element_states.accessed;
  fresh.layout = std::make_shared<const NodeLayoutRecord>(NodeLayoutRecord{
      std::move(scope.text_style), scope.parent_hash, std::move(keys),
      std::vector<ElementStateKey>(accessed.begin() + static_cast<ptrdiff_t>(scope.state_keys), accessed.end()), root,
      scope.base_size});
  return fresh;
}

NodePrepaintScope begin_prepaint(Window& window, const GlobalElementId& id, App& app) {
  LayoutEngine& engine = layout_engine(window);
  NodePrepaintScope scope;
  RetainedTree& tree = window.next_frame().retained_tree;
  RetainedWindowState& retained = window.retained();
  // Views inside a layer recording are kept by the layer, not as nodes.
  if (!tree.contains(id) && !retained.layers->has_current()) {
    RetainedNode node;
    node.id = id;
    node.context = placeholder_context();
    node.subtree_reads = DependencySet::empty();
    node.own_reads = DependencySet::empty();
    PrepaintIndex now = window.prepaint_index();
    node.prepaint = {now, now};
    scope.created = true;
    scope.index = tree.insert(std::move(node));
    retained.open_nodes.push_back(scope.index);
  }
  retained.open_node_ids.push_back(id);
  scope.reads = dependency_scope::open(app);
  scope.build_mark = engine.begin_recording();
  return scope;
}

std::optional<size_t> finish_prepaint(Window& window, NodePrepaintScope scope, const Bounds<Pixels>& bounds,
                                      const FreshNode* fresh, std::shared_ptr<const ViewSnapshot> snapshot, App& app) {
  std::vector<uint64_t> keys = layout_engine(window).nodes_since(scope.build_mark);
  auto [all, own] = dependency_scope::close(app, scope.reads);
  RetainedWindowState& retained = window.retained();
  GlobalElementId id = std::move(retained.open_node_ids.back());
  retained.open_node_ids.pop_back();
  if (!scope.created) {
    // Inside a layer recording the view enters the recording's table instead. What it read
    // while it rendered, before the recording opened, counts for the recording as well: a
    // later change of it must not show the recorded content again.
    if (fresh && retained.layers->has_current()) {
      dependency_scope::merge_into_current(app, fresh->all_reads);
      if (fresh->layout) {
        window_layers::note_layer_prepaint_reads(window, id, fresh->layout,
                                                 DependencySet::merge(fresh->all_reads, all));
      }
    }
    return std::nullopt;
  }
  retained.open_nodes.pop_back();
  RetainedTree& tree = window.next_frame().retained_tree;
  RetainedNode& node = tree.node(scope.index);
  if (fresh) {
    all = DependencySet::merge(fresh->all_reads, all);
    own = DependencySet::merge(fresh->own_reads, own);
    node.render_reads = fresh->render_reads;
    node.build_cell_reads = fresh->own_reads.cells;
    node.layout = fresh->layout;
  }
  node.context = std::make_shared<const ViewContextRecord>(
      ViewContextRecord{window.text_style(), window.next_frame().current_surface, bounds, window.content_mask().bounds,
                        window.paint_state().element_opacity});
  node.prepaint.end = window.prepaint_index();
  node.subtree_size = tree.size() - scope.index - 1;
  node.subtree_reads = std::move(all);
  node.own_reads = std::move(own);
  node.prepaint_layout_keys = std::make_shared<const std::vector<uint64_t>>(std::move(keys));
  node.snapshot = std::move(snapshot);
  return scope.index;
}

size_t replay_prepaint(Window& window, size_t index, bool reads_merged, App& app) {
  const RetainedTree& previous = window.rendered_frame().retained_tree;
  const RetainedNode& source = previous.node(index);
  if (source.prepaint_layout_keys) layout_engine(window).claim(*source.prepaint_layout_keys);
  PrepaintIndex before = window.prepaint_index();
  window.reuse_prepaint(source.prepaint);
  PrepaintIndex after = window.prepaint_index();
  if (!reads_merged) dependency_scope::merge_into_current(app, source.subtree_reads);
  bool whole = copied_whole(source.prepaint, before, after);
  if (whole) RetainedLayer::move_prepaint_positions(window, source.prepaint, before);
  window.next_frame().reused = true;
  uint64_t counter = app.entities().change_tracking().tracked_change_counter;
  RetainedTree& tree = window.next_frame().retained_tree;
  size_t copy_index = tree.size();
  size_t copies = whole ? 1 + source.subtree_size : 1;
  for (size_t k = 0; k < copies; ++k) {
    const RetainedNode& original = previous.node(index + k);
    RetainedNode copy = original;
    copy.subtree_reads = original.subtree_reads.clone_with_update_counter(counter);
    copy.own_reads = original.own_reads.clone_with_update_counter(counter);
    if (original.render_reads) copy.render_reads = original.render_reads->clone_with_update_counter(counter);
    copy.paint_state = is_live(original.paint_state) ? NodePaintState::Copied : NodePaintState::NotPainted;
    if (k == 0) {
      copy.prepaint = {before, after};
      if (!whole) copy.subtree_size = 0;
    } else {
      copy.prepaint = {moved_index(original.prepaint.start, source.prepaint.start, before),
                       moved_index(original.prepaint.end, source.prepaint.start, before)};
    }
    tree.insert(std::move(copy));
  }
  ++window.retained().counts.nodes_replayed;
  return copy_index;
}

NodePaintScope begin_paint(Window& window, std::optional<size_t> index, const GlobalElementId& id, App& app) {
  RetainedWindowState& retained = window.retained();
  retained.open_node_ids.push_back(id);
  retained.drain_pending_hover_reads();
  retained.hover_read_ranges.emplace_back();
  NodePaintScope scope{index, window.paint_index(), retained.hover_reads.size(), {}};
  scope.reads = dependency_scope::open(app);
  return scope;
}

void finish_paint(Window& window, NodePaintScope scope, App& app) {
  RetainedWindowState& retained = window.retained();
  retained.drain_pending_hover_reads();
  retained.open_node_ids.pop_back();
  auto [all, own] = dependency_scope::close(app, scope.reads);
  std::vector<LogRange> nested = std::move(retained.hover_read_ranges.back());
  retained.hover_read_ranges.pop_back();
  if (!retained.hover_read_ranges.empty()) {
    retained.hover_read_ranges.back().push_back({scope.hover_start, retained.hover_reads.size()});
  }
  if (!scope.index) return;
  RetainedNode& node = window.next_frame().retained_tree.node(*scope.index);
  node.paint = {scope.start, window.paint_index()};
  node.paint_state = NodePaintState::Painted;
  node.subtree_hover_reads = hover_span(retained.hover_reads, scope.hover_start);
  node.own_hover_reads = own_hover_span(retained.hover_reads, scope.hover_start, nested);
  float opacity = window.paint_state().element_opacity;
  if (!(node.context->opacity == opacity)) {
    auto context = std::make_shared<ViewContextRecord>(*node.context);
    context->opacity = opacity;
    node.context = std::move(context);
  }
  node.subtree_reads = DependencySet::merge(node.subtree_reads, all);
  node.own_reads = DependencySet::merge(node.own_reads, own);
}

void paint_reused(Window& window, size_t index, App&) {
  RetainedTree& tree = window.next_frame().retained_tree;
  if (tree.node(index).paint_state != NodePaintState::Copied) return;
  const PaintRange recorded = tree.node(index).paint;
  PaintIndex before = window.paint_index();
  window.reuse_paint(recorded);
  PaintIndex after = window.paint_index();
  bool whole = copied_whole(recorded, before, after);
  if (whole) RetainedLayer::move_paint_positions(window, recorded, before);
  RetainedNode& node = tree.node(index);
  node.paint = {before, after};
  node.paint_state = whole ? NodePaintState::Replayed : NodePaintState::Painted;
  // The nodes copied with it had their paint in the copied range: they are live again
  // where it now lies, so the next frame can reuse or splice them on their own.
  for (size_t k = 1; k <= node.subtree_size; ++k) {
    RetainedNode& follower = tree.node(index + k);
    if (follower.paint_state != NodePaintState::Copied) continue;
    if (whole) {
      follower.paint = {moved_index(follower.paint.start, recorded.start, before),
                        moved_index(follower.paint.end, recorded.start, before)};
      follower.paint_state = NodePaintState::Replayed;
    } else {
      follower.paint_state = NodePaintState::NotPainted;
    }
  }
  const RetainedNode& painted = tree.node(index);
  bool same_opacity = std::bit_cast<uint32_t>(painted.context->opacity) ==
                      std::bit_cast<uint32_t>(window.paint_state().element_opacity);
  std::span<const HoverRead> reads;
  if (painted.subtree_hover_reads) reads = *painted.subtree_hover_reads;
  if (!same_opacity || !hover_reads_unchanged(window, reads)) {
    RetainedWindowState& retained = window.retained();
    for (const GlobalElementId& open : retained.open_node_ids) retained.pending_invalidations.insert(open);
    retained.pending_invalidations.insert(painted.id);
    window.request_animation_frame();
  }
  HoverReads kept = painted.subtree_hover_reads;
  if (kept) append_hover_reads(window, *kept);
}

void append_hover_reads(Window& window, std::span<const HoverRead> reads) {
  RetainedWindowState& retained = window.retained();
  if (retained.open_node_ids.empty()) return;
  retained.drain_pending_hover_reads();
  size_t start = retained.hover_reads.size();
  retained.hover_reads.insert(retained.hover_reads.end(), reads.begin(), reads.end());
  if (!retained.hover_read_ranges.empty()) {
    retained.hover_read_ranges.back().push_back({start, retained.hover_reads.size()});
  }
}

DeferredReadScope begin_deferred_draw_reads(Window& window, std::span<const size_t> nodes, bool painting, App& app) {
  RetainedWindowState& retained = window.retained();
  const RetainedTree& tree = window.next_frame().retained_tree;
  for (size_t index : nodes) retained.open_node_ids.push_back(tree.node(index).id);
  retained.drain_pending_hover_reads();
  DeferredReadScope scope{{nodes.begin(), nodes.end()}, painting, retained.hover_reads.size(), {}};
  scope.reads = dependency_scope::open(app);
  return scope;
}

void finish_deferred_draw_reads(Window& window, DeferredReadScope scope, App& app) {
  RetainedWindowState& retained = window.retained();
  retained.drain_pending_hover_reads();
  auto [all, own] = dependency_scope::close(app, scope.reads);
  retained.open_node_ids.resize(retained.open_node_ids.size() - scope.nodes.size());
  RetainedTree& tree = window.next_frame().retained_tree;
  for (size_t index : scope.nodes) {
    RetainedNode& node = tree.node(index);
    node.subtree_reads = DependencySet::merge(node.subtree_reads, all);
  }
  RetainedNode& innermost = tree.node(scope.nodes.back());
  innermost.own_reads = DependencySet::merge(innermost.own_reads, own);
  // What the prepaint hovered counts as any prepaint's does; the paint's answers go with the
  // nodes, which the tree's own paint has written already.
  if (!scope.painting) return;
  std::vector<HoverRead> hovered(retained.hover_reads.begin() + static_cast<ptrdiff_t>(scope.hover_start),
                                 retained.hover_reads.end());
  retained.hover_reads.resize(scope.hover_start);
  if (hovered.empty()) return;
  for (size_t index : scope.nodes)
    tree.node(index).subtree_hover_reads = joined_hover_reads(tree.node(index).subtree_hover_reads, hovered);
  innermost.own_hover_reads = joined_hover_reads(innermost.own_hover_reads, hovered);
}

}  // namespace brix::node_recording

#include "framework/fast/node_store.h"

#include "framework/app/app.h"
#include "framework/fast/hover_reads.h"
#include "framework/fast/layers/layer_policy.h"
#include "framework/layout/layout_engine.h"
#include "framework/window/window.h"

namespace brix::node_store {

namespace {
LayoutEngine& layout_engine(Window& window) {
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  return *engine;
}
}  // namespace

bool any_rendered_view_dirty(const Window& window) {
  const EntityIdSet& dirty = window.notified_views();
  if (dirty.empty()) return false;
  for (EntityId view : window.view_stack()) {
    if (dirty.contains(view)) return true;
  }
  return false;
}

std::optional<size_t> find_reusable(Window& window, const GlobalElementId& id, App& app, ReuseMode mode) {
  if (window.full_redraw() || app.active_drag()) return std::nullopt;
  // Reused content puts its accessibility nodes back from the last frame's tree, which must
  // have been built whole.
  if (const A11yTreeBuilder* a11y = window.a11y_tree(); a11y && !a11y->reuse_allowed()) return std::nullopt;
  const RetainedWindowState& retained = window.retained();
  if (retained.frame_scale_factor != window.scale_factor()) return std::nullopt;
  if (retained.invalidated_ids.contains(id)) return std::nullopt;
  if (window.next_frame().retained_tree.contains(id)) return std::nullopt;
  // Inside a layer recording the layer keeps the views.
  if (retained.layers->has_current()) return std::nullopt;
  RetainedTree::Lookup found = window.rendered_frame().retained_tree.index_of(id);
  if (!found.mapped || !found.live) return std::nullopt;
  const RetainedNode& node = window.rendered_frame().retained_tree.node(found.index);
  if (!subtree_unchanged(window, node, app, mode)) return std::nullopt;
  return found.index;
}

bool subtree_unchanged(const Window& window, const RetainedNode& node, App& app, ReuseMode mode) {
  bool stale = mode == ReuseMode::RequestLayout ? is_stale(app, node.subtree_reads, any_rendered_view_dirty(window))
                                                : is_stale_ignoring_updates(app, node.subtree_reads);
  if (stale || cells_changed(window.retained().layers->invalidation, node.subtree_reads)) return false;
  return !node.subtree_hover_reads || hover_reads_unchanged(window, *node.subtree_hover_reads);
}

std::optional<LayoutId> text_style_matches(Window& window, size_t index, App& app) {
  const RetainedNode& node = window.rendered_frame().retained_tree.node(index);
  if (!node.layout) return std::nullopt;
  const NodeLayoutRecord& record = *node.layout;
  if (!(record.base_size == window.rem_size().value)) return std::nullopt;
  if (!text_style_equal(*record.text_style, *window.text_style())) return std::nullopt;
  if (!layout_engine(window).nodes_present(record.layout_keys)) return std::nullopt;
  std::vector<ElementStateKey>& accessed = window.next_frame().element_states.accessed;
  accessed.insert(accessed.end(), record.state_keys.begin(), record.state_keys.end());
  dependency_scope::merge_into_current(app, node.subtree_reads);
  return record.root;
}

bool bounds_unchanged(Window& window, size_t index, const Bounds<Pixels>& bounds) {
  if (window.retained().layers->has_current()) return false;
  const ViewContextRecord& context = *window.rendered_frame().retained_tree.node(index).context;
  auto same = [](Pixels a, Pixels b) { return a.value == b.value; };
  if (!(same(context.bounds.origin.x, bounds.origin.x) && same(context.bounds.origin.y, bounds.origin.y) &&
        same(context.bounds.size.width, bounds.size.width) && same(context.bounds.size.height, bounds.size.height))) {
    return false;
  }
  if (!(context.opacity == window.paint_state().element_opacity)) return false;
  const SceneBounds mask = window.content_mask().bounds;
  if (!(context.content_mask.origin.x == mask.origin.x && context.content_mask.origin.y == mask.origin.y &&
        context.content_mask.size.width == mask.size.width && context.content_mask.size.height == mask.size.height)) {
    return false;
  }
  if (!text_style_equal(*context.text_style, *window.text_style())) return false;
  return context.surface == window.next_frame().current_surface;
}

void release_layout(Window& window, size_t index) {
  const RetainedNode& node = window.rendered_frame().retained_tree.node(index);
  if (!node.layout) return;
  layout_engine(window).release_claims(node.layout->layout_keys);
}

std::shared_ptr<const ViewSnapshot> snapshot_view_frame(Window& window, const AnyView* view,
                                                        std::optional<uint64_t> parent_hash) {
  if (view == nullptr || !parent_hash) return nullptr;
  return std::make_shared<const ViewSnapshot>(ViewSnapshot{
      window.text_style_stack().snapshot(), *view, window.element_offset(), window.rem_size().value, *parent_hash});
}

uint64_t note_view_seen(Window& window, App& app, EntityId view) {
  uint64_t counter = app.entities().change_tracking().tracked_change_counter;
  auto [seen, made] = window.retained().seen_views.try_emplace(view);
  if (made) *seen = counter;
  return counter;
}

std::optional<std::pair<uint64_t, uint64_t>> record_rendered_view(Window& window, EntityId view, uint64_t before,
                                                                  uint64_t after) {
  auto [entry, made] = window.retained().rendered_views.try_emplace(view);
  std::optional<std::pair<uint64_t, uint64_t>> previous;
  if (!made) previous = *entry;
  *entry = {before, after};
  return previous;
}

}  // namespace brix::node_store

/*
 * Carries a view through request_layout, prepaint and paint, reusing what the last frame recorded
 * for it where that still holds. Request_layout picks a way (reused node, reused layer, splice,
 * bare box or fresh render) and hands it on as a variant; prepaint consumes that, checks what
 * could not be known before bounds existed, and falls back to rendering if the check fails. Paint
 * then replays or paints according to what prepaint left. The phases must run in this order for
 * each view, and prepaint takes a layout state once.
 */
#include "framework/fast/retained_view.h"

#include "framework/app/app.h"
#include "framework/fast/element_stash.h"
#include "framework/fast/layers/layer_view_reuse.h"
#include "framework/fast/node_store.h"
#include "framework/layout/layout_engine.h"
#include "framework/style/style.h"
#include "framework/window/any_view.h"
#include "framework/window/window.h"

namespace brix::retained_view {

namespace {

// Keeps the view on the window's view stack for the time of one phase.
struct ViewScope {
  Window& window;
  // Pushing in the constructor and popping in the destructor keeps the stack balanced through the
  // many early returns of the phases.
  ViewScope(Window& window, EntityId view) : window(window) { window.push_view(view); }
  ~ViewScope() { window.pop_view(); }
};

// The id is optional in the phase signatures, but recording and replay find nodes by it, so its
// absence there is fatal.
const GlobalElementId& require_id(const std::optional<GlobalElementId>& id) {
  if (!id) base::fatal("a view always has an id");
  return *id;
}

// The engine sits in a slot that may be empty; using it then is fatal.
LayoutEngine& layout_engine(Window& window) {
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine) base::fatal("called `Option::unwrap()` on a `None` value");
  return *engine;
}

AnyElement render(const AnyView& view, Window& window, App& app) {
  ++window.retained().counts.views_rendered;
  // Rendering reads the view, so the view's own notifications redraw the window.
  app.entities().read(view.entity_id());
  // A view without a render function yields an empty element, so the callers still have something
  // to lay out.
  return view.render() ? view.render()(view.entity(), window, app) : AnyElement(EmptyElement{});
}

// Renders within a layout build, which records the build's layout keys and reads.
std::pair<AnyElement, node_recording::FreshNode> render_recorded(const AnyView& view, Window& window, App& app,
                                                                 LayoutId& root) {
  node_recording::NodeLayoutScope scope = node_recording::begin_layout(window, app);
  // The update counter is taken before rendering and again after it, and the pair is recorded for
  // the view.
  uint64_t before = node_store::note_view_seen(window, app, view.entity_id());
  AnyElement element = render(view, window, app);
  node_store::record_rendered_view(window, view.entity_id(), before,
                                   app.entities().change_tracking().tracked_change_counter);
  // Collected before the element's own layout request, so that these hold what the render function
  // read and not what laying out its children reads. The scope's full reads go on growing until
  // the layout is finished.
  scope.render_reads = dependency_scope::collect_since(app, scope.reads);
  root = element.request_layout(window, app);
  node_recording::FreshNode fresh = node_recording::finish_layout(window, std::move(scope), root, app);
  return {std::move(element), std::move(fresh)};
}

Size<AvailableSpace> definite_space(const Bounds<Pixels>& bounds) {
  // Both axes are fixed to the box, so content laid out in it is offered exactly that size: a box
  // of 200 by 50 gives 200 and 50, wherever its origin lies.
  return {AvailableSpace::definite(bounds.size.width.value), AvailableSpace::definite(bounds.size.height.value)};
}

// A view whose layout was reused but whose outputs cannot be: it renders inside prepaint,
// under the hash its element had at request_layout, and lays out in place when it kept the
// root layout node it had.
view_prepaint::Built rebuild_in_prepaint(const AnyView& view, std::optional<LayoutId> previous_root,
                                         std::optional<uint64_t> parent_hash, const GlobalElementId& id,
                                         const Bounds<Pixels>& bounds, Window& window, App& app) {
  // Compared after the render to learn whether the layout engine had to create nodes or could
  // serve the build from those it had.
  uint64_t created_before = layout_engine(window).counters().nodes_created;
  window.path_hashes().push_hash(window.path_hashes().seed().seed);
  LayoutId root;
  auto [element, fresh] = render_recorded(view, window, app, root);
  // The pushed hash covers the render and its layout request alone; it is gone before the prepaint
  // scope opens.
  window.path_hashes().pop();
  bool created = layout_engine(window).counters().nodes_created != created_before;
  node_recording::NodePrepaintScope scope = node_recording::begin_prepaint(window, id, app);
  Size<AvailableSpace> available = definite_space(bounds);
  // The same root means the enclosing layout still points at this view's node, so just its inside
  // is laid out again and the element is prepainted where it stands. Nodes created on the way ask
  // for another frame.
  if (previous_root && *previous_root == root) {
    // The new elements' measured leaves (texts) learn their sizes from a layout pass.
    layout_engine(window).relayout_in_place(root, available, window.scale_factor(), &window, &app);
    if (created) window.request_animation_frame();
    std::optional<FocusHandle> unused = element.prepaint(window, app);
  } else {
    // A different root is unknown to the enclosing layout, which was computed already. The element
    // is laid out as a root of its own at the box's origin for now, and another frame is
    // requested.
    std::optional<FocusHandle> unused = element.prepaint_as_root(bounds.origin, available, window, app);
    window.request_animation_frame();
  }
  std::shared_ptr<const ViewSnapshot> snapshot = node_store::snapshot_view_frame(window, &view, parent_hash);
  std::optional<size_t> node = node_recording::finish_prepaint(window, scope, bounds, &fresh, std::move(snapshot), app);
  return {node, std::move(element)};
}

// A reused node that no longer sits where it sat: its claims go, and the view renders.
view_prepaint::Built rebuild_after_release(const AnyView& view, size_t index, const GlobalElementId& id,
                                           const Bounds<Pixels>& bounds, Window& window, App& app) {
  // The claims made when the node was accepted for reuse go first, so that the new build can claim
  // the same layout keys itself.
  node_store::release_layout(window, index);
  const RetainedNode& old = window.rendered_frame().retained_tree.node(index);
  // A node without a layout record gives no previous root, which sends the rebuild down the path
  // that lays the element out as its own root.
  std::optional<LayoutId> previous_root = old.layout ? std::optional(old.layout->root) : std::nullopt;
  std::optional<uint64_t> parent_hash = old.layout ? old.layout->parent_hash : std::nullopt;
  return rebuild_in_prepaint(view, previous_root, parent_hash, id, bounds, window, app);
}

// A view with a cached style asks for its box alone; what it renders is laid out inside the
// box at prepaint.
std::pair<LayoutId, ViewLayoutState> request_cached_box(const AnyView& view, Window& window, App& app) {
  node_recording::NodeLayoutScope scope = node_recording::begin_layout(window, app);
  Style style;
  style.refine(*view.cached_style());
  // The box has no children here, so the content's size cannot influence it; the cached style
  // alone shapes it.
  LayoutId root = window.request_layout(style, {});
  return {root, view_layout::CachedStyle{node_recording::finish_layout(window, std::move(scope), root, app)}};
}

// The prepaint of a view laid out as one box: a view above notified ones keeps its node and
// only they render, inside it; else its node replays whole while it sits where it sat and
// nothing it read changed; else it renders into its box.
ViewPrepaintState prepaint_cached(const AnyView& view, const GlobalElementId& id, const Bounds<Pixels>& bounds,
                                  const node_recording::FreshNode& fresh, Window& window, App& app) {
  // Taken from the record made at this frame's request_layout, not from the last frame's node.
  // Each of the three outcomes below stores it in the snapshot.
  std::optional<uint64_t> parent_hash = fresh.layout ? fresh.layout->parent_hash : std::nullopt;
  RetainedTree& next = window.next_frame().retained_tree;
  // A view listed for splicing does not try whole replay: if its splice is refused, it goes
  // straight to rendering below.
  if (window.splice_views().contains(view.entity_id())) {
    if (std::optional<splice::SplicedNodeState> spliced =
            splice::prepaint_reusable(window, id, bounds, fresh.layout, app)) {
      std::shared_ptr<const ViewSnapshot> snapshot = node_store::snapshot_view_frame(window, &view, parent_hash);
      auto prepainted = std::unique_ptr<splice::SplicedPrepaint, SplicedPrepaintDelete>(
          new splice::SplicedPrepaint(splice::prepaint_spliced(window, id, std::move(*spliced), app)));
      // The splice makes a new node in the next frame's tree; the snapshot is attached once that
      // node's index is known.
      next.node(prepainted->new_node).snapshot = std::move(snapshot);
      return view_prepaint::Spliced{std::move(prepainted)};
    }
  } else if (std::optional<size_t> index = node_store::find_reusable(window, id, app, node_store::ReuseMode::Prepaint);
             index && node_store::bounds_unchanged(window, *index, bounds)) {
    std::shared_ptr<const ViewSnapshot> snapshot = node_store::snapshot_view_frame(window, &view, parent_hash);
    size_t copy = node_recording::replay_prepaint(window, *index, false, app);
    // The replayed copy comes from the last frame's node, while the box was requested anew in this
    // one, so the copy takes this frame's layout record.
    next.node(copy).layout = fresh.layout;
    next.node(copy).snapshot = std::move(snapshot);
    return view_prepaint::Replayed{copy};
  }
  uint64_t before = node_store::note_view_seen(window, app, view.entity_id());
  // Opened before the render, unlike in a build at request_layout, because here the view renders
  // during prepaint and its reads belong to this node.
  node_recording::NodePrepaintScope scope = node_recording::begin_prepaint(window, id, app);
  AnyElement element = render(view, window, app);
  node_store::record_rendered_view(window, view.entity_id(), before,
                                   app.entities().change_tracking().tracked_change_counter);
  // Collected between the render and the prepaint, so the set leaves out what prepainting the
  // element reads.
  DependencySet render_reads = dependency_scope::collect_since(app, scope.reads);
  std::optional<FocusHandle> unused = element.prepaint_as_root(bounds.origin, definite_space(bounds), window, app);
  std::shared_ptr<const ViewSnapshot> snapshot = node_store::snapshot_view_frame(window, &view, parent_hash);
  std::optional<size_t> node = node_recording::finish_prepaint(window, scope, bounds, &fresh, std::move(snapshot), app);
  // Finishing may answer no node, and then there is nowhere to keep the render reads; the element
  // is still returned for painting.
  if (node) next.node(*node).render_reads = std::move(render_reads);
  return view_prepaint::Built{node, std::move(element)};
}

}  // namespace

// Tries the ways in order, and the first that succeeds answers: cached box, plain render when
// retention is off, stashed element, reused node, reused layer or splice, fresh render. The state
// returned with the layout id tells prepaint which it was, and the caller must pass that same
// state on.
std::pair<LayoutId, ViewLayoutState> request_layout(const AnyView& view, const std::optional<GlobalElementId>& id,
                                                    Window& window, App& app) {
  ViewScope stack(window, view.entity_id());
  // Laid out as one box whatever the retention switch says: its prepaint decides.
  if (view.cached_style()) return request_cached_box(view, window, app);
  if (!window.view_retention_enabled()) {
    AnyElement element = render(view, window, app);
    LayoutId root = element.request_layout(window, app);
    // The missing node record marks the element as not retained: prepaint and paint then call it
    // directly, without opening a recording scope.
    return {root, view_layout::Rendered{std::move(element), std::nullopt}};
  }
  const GlobalElementId& global_id = require_id(id);
  // Built already in this frame by a splice that was given up.
  if (auto stashed = splice::take_stashed(window, global_id, app)) {
    return {stashed->second, std::move(stashed->first)};
  }
  if (!window.splice_views().contains(view.entity_id())) {
    if (std::optional<size_t> index =
            node_store::find_reusable(window, global_id, app, node_store::ReuseMode::RequestLayout)) {
      // Accepting the node claims its layout keys, so this runs last, after the tests that merely
      // compare. If it answers none, the layer is tried next and then a fresh render.
      if (std::optional<LayoutId> root = node_store::text_style_matches(window, *index, app)) {
        return {*root, view_layout::ReusedNode{*index}};
      }
    }
    if (auto reused = window_layers::reuse_for_view(window, global_id, view.entity_id(), app)) {
      ++window.retained().counts.layer_views_reused;
      return {reused->root, view_layout::ReusedLayer{std::move(reused->layout)}};
    }
  } else if (std::optional<splice::SplicedNodeState> spliced = splice::splice_subtree(window, global_id, app)) {
    // A view above notified ones keeps its node; only they build again inside it.
    const RetainedNode& node = window.rendered_frame().retained_tree.node(spliced->node);
    // The splice needs a recorded root to answer with; a node that has no layout record is
    // rendered afresh instead.
    if (node.layout) {
      LayoutId root = node.layout->root;
      return {root, view_layout::Spliced{std::unique_ptr<splice::SplicedNodeState, SplicedNodeStateDelete>(
                        new splice::SplicedNodeState(std::move(*spliced)))}};
    }
  }
  LayoutId root;
  auto [element, fresh] = render_recorded(view, window, app, root);
  return {root, view_layout::Rendered{std::move(element), std::move(fresh)}};
}

// Turns the way chosen at request_layout into outputs. Whatever was reused there was accepted
// before the bounds were known, so it is checked against them here, and a failed check renders the
// view inside prepaint.
ViewPrepaintState prepaint(const AnyView& view, const std::optional<GlobalElementId>& id, const Bounds<Pixels>& bounds,
                           ViewLayoutState& layout, Window& window, App& app) {
  window.set_view_id(view.entity_id());
  ViewScope stack(window, view.entity_id());
  // Leaves the caller's state marked as taken, so a second prepaint of the same state matches none
  // of the cases and ends in the fatal error at the bottom.
  ViewLayoutState taken = std::exchange(layout, view_layout::Taken{});
  if (auto* rendered = std::get_if<view_layout::Rendered>(&taken)) {
    // Without a node record there is nothing to retain, so the built result carries no node and
    // paint will not record either.
    if (!rendered->node) {
      std::optional<FocusHandle> unused = rendered->element.prepaint(window, app);
      return view_prepaint::Built{std::nullopt, std::move(rendered->element)};
    }
    const GlobalElementId& global_id = require_id(id);
    const node_recording::FreshNode& fresh = *rendered->node;
    std::optional<uint64_t> parent_hash = fresh.layout ? fresh.layout->parent_hash : std::nullopt;
    std::shared_ptr<const ViewSnapshot> snapshot = node_store::snapshot_view_frame(window, &view, parent_hash);
    node_recording::NodePrepaintScope scope = node_recording::begin_prepaint(window, global_id, app);
    std::optional<FocusHandle> unused = rendered->element.prepaint(window, app);
    std::optional<size_t> node =
        node_recording::finish_prepaint(window, scope, bounds, &fresh, std::move(snapshot), app);
    return view_prepaint::Built{node, std::move(rendered->element)};
  }
  if (auto* reused = std::get_if<view_layout::ReusedNode>(&taken)) {
    const GlobalElementId& global_id = require_id(id);
    // The index names a node in the rendered frame's tree, while the replay answers the index of
    // its copy in the next frame's; paint needs the latter.
    if (node_store::bounds_unchanged(window, reused->index, bounds)) {
      return view_prepaint::Replayed{node_recording::replay_prepaint(window, reused->index, true, app)};
    }
    return rebuild_after_release(view, reused->index, global_id, bounds, window, app);
  }
  if (auto* spliced = std::get_if<view_layout::Spliced>(&taken)) {
    const GlobalElementId& global_id = require_id(id);
    splice::SplicedNodeState& state = *spliced->state;
    // Sitting at the same bounds is not enough: the views built again inside may have altered the
    // layout around them, so the layouts noted by the splice must be unchanged as well.
    if (node_store::bounds_unchanged(window, state.node, bounds) &&
        layout_engine(window).layouts_unchanged(state.layout_checks)) {
      return view_prepaint::Spliced{std::unique_ptr<splice::SplicedPrepaint, SplicedPrepaintDelete>(
          new splice::SplicedPrepaint(splice::prepaint_spliced(window, global_id, std::move(state), app)))};
    }
    // Moved, or laid out anew around its descendants: the view builds again, and they take
    // what they built from the stash.
    size_t node = state.node;
    splice::stash_element(window, std::move(state));
    return rebuild_after_release(view, node, global_id, bounds, window, app);
  }
  // Reached only when the layer records again instead of replaying the view's outputs.
  if (auto* reused = std::get_if<view_layout::ReusedLayer>(&taken)) {
    const NodeLayoutRecord& record = *reused->layout;
    // A reused layer gives a layout record and no node index, so the claims are released by the
    // record's keys. As with a node, this comes before the rebuild claims them again.
    layout_engine(window).release_claims(record.layout_keys);
    return rebuild_in_prepaint(view, record.root, record.parent_hash, require_id(id), bounds, window, app);
  }
  if (auto* cached = std::get_if<view_layout::CachedStyle>(&taken)) {
    return prepaint_cached(view, require_id(id), bounds, cached->node, window, app);
  }
  if (auto* stashed = std::get_if<view_layout::Stashed>(&taken)) {
    StashedView& element = *stashed->view;
    // The stashed view carries the layout state of its earlier build, so prepaint runs again on
    // that state with the same id and bounds. The view is moved into the result only afterwards,
    // since the call still uses it.
    ViewPrepaintState prepainted = prepaint(element.view, id, bounds, element.layout, window, app);
    return view_prepaint::Stashed{std::unique_ptr<StashedPrepaint, StashedPrepaintDelete>(
        new StashedPrepaint{std::move(element.view), std::move(prepainted)})};
  }
  base::fatal("internal error: entered unreachable code: a view is prepainted once");
}

// Follows the variant prepaint left. Replayed and spliced views go to their own paint paths
// without the view's element; a built one paints its element, which prepaint kept alive for this.
void paint(const AnyView& view, const std::optional<GlobalElementId>& id, ViewPrepaintState& prepainted, Window& window,
           App& app) {
  ViewScope stack(window, view.entity_id());
  if (auto* replayed = std::get_if<view_prepaint::Replayed>(&prepainted)) {
    node_recording::paint_reused(window, replayed->index, app);
    return;
  }
  if (auto* spliced = std::get_if<view_prepaint::Spliced>(&prepainted)) {
    splice::paint_spliced(window, require_id(id), *spliced->state, app);
    return;
  }
  if (auto* stashed = std::get_if<view_prepaint::Stashed>(&prepainted)) {
    // Unwraps the stash and paints what it holds by the same rules.
    paint(stashed->view->view, id, stashed->view->prepainted, window, app);
    return;
  }
  auto& built = std::get<view_prepaint::Built>(prepainted);
  // Not retained, or prepaint recorded no node: the element paints outside a recording scope.
  if (!built.node) {
    built.element.paint(window, app);
    return;
  }
  // The scope surrounds the element's painting and must be finished after it, so that what is
  // painted in between is recorded for the node prepaint made.
  node_recording::NodePaintScope scope = node_recording::begin_paint(window, built.node, require_id(id), app);
  built.element.paint(window, app);
  node_recording::finish_paint(window, std::move(scope), app);
}

}  // namespace brix::retained_view

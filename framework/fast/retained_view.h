#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "framework/elements/element.h"
#include "framework/fast/node_recording.h"
#include "framework/window/any_view.h"

namespace brix {

class App;
class Window;

namespace splice {
struct SplicedNodeState;
struct SplicedPrepaint;
}  // namespace splice
struct StashedView;
struct StashedPrepaint;

// Owners of the states that hold view states in turn, whose types are complete only where
// they are made and dropped.
struct SplicedNodeStateDelete {
  void operator()(splice::SplicedNodeState* state) const;
};
struct SplicedPrepaintDelete {
  void operator()(splice::SplicedPrepaint* state) const;
};
struct StashedViewDelete {
  void operator()(StashedView* view) const;
};
struct StashedPrepaintDelete {
  void operator()(StashedPrepaint* view) const;
};

// The outcomes of a view element's request_layout: laid out as one box of its cached style
// (it renders at prepaint, if at all), rendered (with the records of its build while
// retention is on), its last frame's node reused whole, its node kept with changed
// descendants built again inside it, an element built earlier in this frame taken from the
// stash, its layout taken from a retained layer's recording (its outputs come from the
// layer's replay), or moved on into prepaint.
namespace view_layout {
struct CachedStyle {
  node_recording::FreshNode node;
};
struct ReusedNode {
  size_t index;  // in the rendered frame's tree
};
struct Rendered {
  AnyElement element;
  std::optional<node_recording::FreshNode> node;
};
struct Spliced {
  std::unique_ptr<splice::SplicedNodeState, SplicedNodeStateDelete> state;
};
struct Stashed {
  std::unique_ptr<StashedView, StashedViewDelete> view;
};
struct ReusedLayer {
  std::shared_ptr<const NodeLayoutRecord> layout;
};
struct Taken {};
}  // namespace view_layout
using ViewLayoutState =
    std::variant<view_layout::CachedStyle, view_layout::ReusedNode, view_layout::Rendered, view_layout::Spliced,
                 view_layout::Stashed, view_layout::ReusedLayer, view_layout::Taken>;

// The outcomes of its prepaint: the node's outputs replayed, the element prepainted (with
// the view's node in the next frame's tree, when it made one), the spliced node prepainted,
// or the stashed element prepainted.
namespace view_prepaint {
struct Replayed {
  size_t index;  // of the copy in the next frame's tree
};
struct Built {
  std::optional<size_t> node;
  AnyElement element;
};
struct Spliced {
  std::unique_ptr<splice::SplicedPrepaint, SplicedPrepaintDelete> state;
};
struct Stashed {
  std::unique_ptr<StashedPrepaint, StashedPrepaintDelete> view;
};
}  // namespace view_prepaint
using ViewPrepaintState =
    std::variant<view_prepaint::Replayed, view_prepaint::Built, view_prepaint::Spliced, view_prepaint::Stashed>;

// A view element built earlier in this frame, with its request_layout state.
struct StashedView {
  AnyView view;
  ViewLayoutState layout;
};
// The same after its prepaint.
struct StashedPrepaint {
  AnyView view;
  ViewPrepaintState prepainted;
};

// A view's element phases on the retained path: a view whose reads, hover answers, place
// and surroundings did not change since the last frame neither renders nor lays out nor
// prepaints nor paints again; its recorded outputs are copied instead. With retention off
// every view renders every frame.
namespace retained_view {
std::pair<LayoutId, ViewLayoutState> request_layout(const AnyView& view, const std::optional<GlobalElementId>& id,
                                                    Window& window, App& app);
ViewPrepaintState prepaint(const AnyView& view, const std::optional<GlobalElementId>& id, const Bounds<Pixels>& bounds,
                           ViewLayoutState& layout, Window& window, App& app);
void paint(const AnyView& view, const std::optional<GlobalElementId>& id, ViewPrepaintState& prepainted, Window& window,
           App& app);
}  // namespace retained_view

}  // namespace brix

#pragma once

#include "lib/flexbox/box_model.h"
#include "lib/flexbox/flex_item.h"
#include "lib/flexbox/layout_cache.h"
#include "lib/flexbox/scratch_stack.h"
#include "lib/flexbox/tree.h"

namespace flexbox {

// What the layout algorithms see of the tree during one layout: styles, children, cached
// child layouts and measurements, and where they write the boxes they place.
class LayoutContext {
 public:
  LayoutContext(Tree& tree, const MeasureFunction& measure) : tree_(tree), measure_(measure) {}

  const Style& style(NodeId id) const { return tree_.nodes_[id.index].style; }
  // The live nodes of the child list, in order (a list may still name removed nodes).
  template <class F>
  void for_each_child(NodeId id, F&& f) const {
    for (NodeId child : tree_.nodes_[id.index].children) {
      if (tree_.is_live(child)) f(child);
    }
  }
  size_t child_count(NodeId id) const { return tree_.nodes_[id.index].children.size(); }
  bool has_measure(NodeId id) const { return tree_.nodes_[id.index].context != nullptr; }
  // A node measured, or sized by its style alone: it has no children to lay out (a grid
  // without children still has its tracks).
  bool is_leaf(NodeId id) const;

  // The node's box for the input, from its cache when it has one. With `perform` the node's
  // children are placed as well. `resolved`, when given, is the node's box and limits in the
  // input's containing block.
  LayoutOutput layout(NodeId id, const LayoutInput& input, bool perform, const ResolvedBox* resolved = nullptr);
  // The node's content-based widths (content box), from its cache when it has them, in a
  // containing block of the given height.
  float content_width(NodeId id, ContentWidth which, std::optional<float> containing_height = std::nullopt) {
    return content_width(id, which, ContentBase{containing_height});
  }
  float content_width(NodeId id, ContentWidth which, const ContentBase& base);
  ContentSizes intrinsic(NodeId id, const ContentBase& base = {}) {
    return {content_width(id, ContentWidth::Min, base), content_width(id, ContentWidth::Max, base)};
  }
  Measurement measure(NodeId id, KnownSize known, AvailableSize available);

  // Writes a child's location and size, as its parent placed it.
  void place(NodeId id, Point<float> location, Size<float> size);
  // Puts an in-flow child where its parent's algorithm placed it (its relative offset moves
  // it further). Performing, the child is laid out for good and its result returned; sizing,
  // the placement is recorded, so that performing for the same input can replay it.
  // `size` is the child's size for `input`, as the parent found it.
  LayoutOutput place_child(NodeId parent, NodeId child, Point<float> location, const LayoutInput& input,
                           Size<float> size, Size<std::optional<float>> containing_block, bool perform);
  // The parent met a child that a replay would miss (hidden or absolutely positioned).
  void forgo_recording(NodeId parent);
  void set_box(NodeId id, const Edges<float>& padding, const Edges<float>& border);
  // The same for a leaf, whose box depends on its containing block's width alone: written
  // the first time it is sized, it needs no second look when it is placed for that width.
  // (Placing it for another width writes it again; a later trial never overwrites it.)
  void note_leaf_box(NodeId id, const BoxModel& box, std::optional<float> containing_width);
  // Zeroes the box of the node and of everything below it.
  void hide(NodeId id);

  ScratchStack<FlexBuffers>& flex_buffers() { return flex_buffers_; }

 private:
  LayoutOutput run(NodeId id, const LayoutInput& input, bool perform, const ResolvedBox* resolved);
  // Places the children as the node's recording says, if it was made for this input.
  std::optional<LayoutOutput> replay(NodeId id, const LayoutInput& input);
  // A leaf's final layout: only its padding and border are left to write.
  void finish_leaf(NodeId id, const LayoutInput& input);

  Tree& tree_;
  const MeasureFunction& measure_;
  ScratchStack<FlexBuffers> flex_buffers_;
};

}  // namespace flexbox

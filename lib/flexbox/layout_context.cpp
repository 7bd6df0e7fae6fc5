#include "lib/flexbox/layout_context.h"

#include "lib/flexbox/block_layout.h"
#include "lib/flexbox/box_model.h"
#include "lib/flexbox/flex_layout.h"
#include "lib/flexbox/grid_layout.h"
#include "lib/flexbox/leaf_layout.h"

namespace flexbox {

namespace {

bool has_children(const std::vector<NodeId>& children) { return !children.empty(); }

}  // namespace

LayoutOutput LayoutContext::layout(NodeId id, const LayoutInput& input, bool perform) {
  Tree::Node& node = tree_.nodes_[id.index];
  if (const LayoutOutput* cached = node.cache.find(input, perform)) return *cached;
  LayoutOutput output = run(id, input, perform);
  // Nodes are never created during layout, so `node` still refers to the same slot.
  node.cache.store(input, output, perform);
  node.dirty = false;
  return output;
}

LayoutOutput LayoutContext::run(NodeId id, const LayoutInput& input, bool perform) {
  Tree::Node& node = tree_.nodes_[id.index];
  ++node.runs;
  if (node.context || !has_children(node.children)) return layout_leaf(*this, id, input, perform);
  switch (node.style.display) {
    case Display::Flex:
      return layout_flex(*this, id, input, perform);
    case Display::Grid:
      return layout_grid(*this, id, input, perform);
    case Display::Block:
    case Display::None:
      break;
  }
  return layout_block(*this, id, input, perform);
}

ContentSizes LayoutContext::intrinsic(NodeId id) {
  Tree::Node& node = tree_.nodes_[id.index];
  if (node.cache.intrinsic) return *node.cache.intrinsic;
  ContentSizes sizes;
  if (node.context || !has_children(node.children)) {
    sizes = leaf_intrinsic(*this, id);
  } else {
    switch (node.style.display) {
      case Display::Flex:
        sizes = flex_intrinsic(*this, id);
        break;
      case Display::Grid:
        sizes = grid_intrinsic(*this, id);
        break;
      case Display::Block:
      case Display::None:
        sizes = block_intrinsic(*this, id);
        break;
    }
  }
  node.cache.intrinsic = sizes;
  node.dirty = false;
  return sizes;
}

Size<float> LayoutContext::measure(NodeId id, KnownSize known, AvailableSize available) {
  Tree::Node& node = tree_.nodes_[id.index];
  if (!node.context || !measure_) return {};
  return measure_(MeasureRequest{id, *node.context, known, available});
}

void LayoutContext::place(NodeId id, Point<float> location, Size<float> size) {
  Layout& layout = tree_.nodes_[id.index].layout;
  layout.location = location;
  layout.size = size;
}

void LayoutContext::place_in_flow(NodeId id, Point<float> location, Size<float> size,
                                  Size<std::optional<float>> containing_block) {
  Point<float> offset = relative_offset(style(id), containing_block);
  place(id, {location.x + offset.x, location.y + offset.y}, size);
}

void LayoutContext::set_box(NodeId id, const Edges<float>& padding, const Edges<float>& border) {
  Layout& layout = tree_.nodes_[id.index].layout;
  layout.padding = padding;
  layout.border = border;
}

void LayoutContext::hide(NodeId id) {
  Tree::Node& node = tree_.nodes_[id.index];
  node.layout = Layout{};
  // Its cached placement no longer describes what its children show.
  node.cache.placed.valid = false;
  for_each_child(id, [&](NodeId child) { hide(child); });
}

}  // namespace flexbox

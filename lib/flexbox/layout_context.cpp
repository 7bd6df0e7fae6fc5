#include "lib/flexbox/layout_context.h"

#include <algorithm>

#include "lib/flexbox/block_layout.h"
#include "lib/flexbox/box_model.h"
#include "lib/flexbox/flex_layout.h"
#include "lib/flexbox/grid_layout.h"
#include "lib/flexbox/leaf_layout.h"

namespace flexbox {

bool LayoutContext::is_leaf(NodeId id) const {
  const Tree::Node& node = tree_.nodes_[id.index];
  // A grid's explicit tracks and the gaps between them take room even when it holds nothing.
  return node.context || (node.children.empty() && node.style.display != Display::Grid);
}

LayoutOutput LayoutContext::layout(NodeId id, const LayoutInput& input, bool perform, const ResolvedBox* resolved) {
  Tree::Node& node = tree_.nodes_[id.index];
  if (!perform && input.height && !node.context && is_leaf(id)) {
    // A leaf without content whose height is given has nothing left to find out (one with
    // content still has its first baseline to say).
    node.dirty = false;
    LayoutOutput output;
    output.size = {input.width, *input.height};
    return output;
  }
  if (perform && is_leaf(id)) {
    // A leaf places no children: its sized result serves, and only its own box is written.
    LayoutOutput output = layout(id, input, false, resolved);
    finish_leaf(id, input);
    return output;
  }
  if (const LayoutOutput* cached = node.cache.find(input, perform)) return *cached;
  if (perform) {
    if (auto output = replay(id, input)) return *output;
  }
  LayoutOutput output = run(id, input, perform, resolved);
  // Nodes are never created during layout, so `node` still refers to the same slot.
  node.cache.store(input, output, perform);
  node.dirty = false;
  return output;
}

std::optional<LayoutOutput> LayoutContext::replay(NodeId id, const LayoutInput& input) {
  Tree::Node& node = tree_.nodes_[id.index];
  const LayoutCache::Recording& recording = node.cache.recording;
  if (!recording.valid || !(recording.input == input)) return std::nullopt;
  const LayoutOutput* sized = node.cache.find(input, false);
  if (!sized) return std::nullopt;
  // The run placed every child it laid out; a child without this run's placement was added
  // since, or placed by another parent.
  bool all_placed = true;
  for_each_child(id, [&](NodeId child) {
    all_placed = all_placed && tree_.nodes_[child.index].cache.placement.recording == recording.serial;
  });
  if (!all_placed) return std::nullopt;
  LayoutOutput output = *sized;
  BoxModel box = resolve_box(node.style, input.containing_block.width);
  set_box(id, box.padding, box.border);
  for_each_child(id, [&](NodeId child) {
    LayoutCache::Placement placement = tree_.nodes_[child.index].cache.placement;
    if (is_leaf(child)) {
      finish_leaf(child, placement.input);
    } else {
      layout(child, placement.input, true);
    }
    place(child, placement.location, placement.size);
  });
  node.cache.store(input, output, true);
  return output;
}

namespace {

// A scroll container's baseline stays within its border box, below its top edge as above its
// bottom one.
LayoutOutput baseline_within(const Style& style, LayoutOutput output) {
  if (output.first_baseline && is_scroll_container(style))
    output.first_baseline = std::max(std::min(*output.first_baseline, output.size.height), 0.0f);
  return output;
}

}  // namespace

LayoutOutput LayoutContext::run(NodeId id, const LayoutInput& input, bool perform, const ResolvedBox* resolved) {
  Tree::Node& node = tree_.nodes_[id.index];
  ++node.runs;
  // A leaf places no children, so it has nothing to record.
  if (is_leaf(id)) {
    if (resolved) return baseline_within(node.style, layout_leaf(*this, id, input, *resolved));
    BoxModel box = resolve_box(node.style, input.containing_block.width);
    SizeLimits limits = resolve_limits(node.style, input.containing_block, box);
    return baseline_within(node.style, layout_leaf(*this, id, input, {box, limits}));
  }
  if (!perform) {
    node.cache.recording.valid = true;
    node.cache.recording.input = input;
    node.cache.recording.serial = ++tree_.recordings_;
  }
  switch (node.style.display) {
    case Display::Flex:
      return baseline_within(node.style, layout_flex(*this, id, input, perform));
    case Display::Grid:
      return baseline_within(node.style, layout_grid(*this, id, input, perform));
    case Display::Block:
    case Display::None:
      break;
  }
  return baseline_within(node.style, layout_block(*this, id, input, perform));
}

float LayoutContext::content_width(NodeId id, ContentWidth which, const ContentBase& asked) {
  Tree::Node& node = tree_.nodes_[id.index];
  // A leaf's content does not depend on the height around it: its measurement stays cached.
  // Nor does a box's whose height and height limits are no percentages, as that height reaches
  // its content only through them; nor, where its height is automatic, whether that counts.
  auto percent = [](const Dimension& d) { return d.kind == Dimension::Kind::Percent; };
  const Style& style = node.style;
  ContentBase base = asked;
  if (is_leaf(id) || !(percent(style.size.height) || percent(style.min_size.height) || percent(style.max_size.height)))
    base.containing_height.reset();
  if (is_leaf(id) || style.size.height.is_auto()) base.own_height = true;
  if (node.cache.content_base != base) {
    node.cache.min_content.reset();
    node.cache.max_content.reset();
    node.cache.content_base = base;
  }
  std::optional<float>& cached = which == ContentWidth::Min ? node.cache.min_content : node.cache.max_content;
  if (cached) return *cached;
  float width = 0;
  if (is_leaf(id)) {
    width = leaf_content_width(*this, id, which);
  } else {
    switch (node.style.display) {
      case Display::Flex:
        width = flex_content_width(*this, id, which, base);
        break;
      case Display::Grid:
        width = grid_content_width(*this, id, which, base);
        break;
      case Display::Block:
      case Display::None:
        width = block_content_width(*this, id, which, base);
        break;
    }
  }
  // Nodes are never created during layout, so `node` still refers to the same slot; a nested
  // query in another containing block may have taken the cache over meanwhile.
  if (node.cache.content_base != base) return width;
  std::optional<float>& slot = which == ContentWidth::Min ? node.cache.min_content : node.cache.max_content;
  slot = width;
  node.dirty = false;
  return width;
}

Measurement LayoutContext::measure(NodeId id, KnownSize known, AvailableSize available) {
  Tree::Node& node = tree_.nodes_[id.index];
  if (!node.context || !measure_) return {};
  return measure_(MeasureRequest{id, *node.context, known, available});
}

void LayoutContext::place(NodeId id, Point<float> location, Size<float> size) {
  Layout& layout = tree_.nodes_[id.index].layout;
  layout.location = location;
  layout.size = size;
}

void LayoutContext::finish_leaf(NodeId id, const LayoutInput& input) {
  Tree::Node& node = tree_.nodes_[id.index];
  if (node.box_basis == input.containing_block.width) return;
  BoxModel box = resolve_box(node.style, input.containing_block.width);
  set_box(id, box.padding, box.border);
  node.box_basis = input.containing_block.width;
}

void LayoutContext::note_leaf_box(NodeId id, const BoxModel& box, std::optional<float> containing_width) {
  Tree::Node& node = tree_.nodes_[id.index];
  if (node.box_basis) return;
  set_box(id, box.padding, box.border);
  node.box_basis = containing_width;
}

LayoutOutput LayoutContext::place_child(NodeId parent, NodeId child, Point<float> location, const LayoutInput& input,
                                        Size<float> size, Size<std::optional<float>> containing_block, bool perform) {
  Point<float> offset = relative_offset(style(child), containing_block);
  location = {location.x + offset.x, location.y + offset.y};
  if (!perform) {
    const LayoutCache::Recording& recording = tree_.nodes_[parent.index].cache.recording;
    if (recording.valid) tree_.nodes_[child.index].cache.placement = {recording.serial, location, size, input};
    return {};
  }
  LayoutOutput output = layout(child, input, true);
  place(child, location, output.size);
  return output;
}

void LayoutContext::forgo_recording(NodeId parent) { tree_.nodes_[parent.index].cache.recording.valid = false; }

void LayoutContext::set_box(NodeId id, const Edges<float>& padding, const Edges<float>& border) {
  Layout& layout = tree_.nodes_[id.index].layout;
  layout.padding = padding;
  layout.border = border;
}

void LayoutContext::hide(NodeId id) {
  Tree::Node& node = tree_.nodes_[id.index];
  node.layout = Layout{};
  // Its cached placement no longer describes what its children show.
  node.cache.placed_valid = false;
  for_each_child(id, [&](NodeId child) { hide(child); });
}

}  // namespace flexbox

#include "lib/flexbox/tree.h"

#include <fmt/format.h>

#include "lib/flexbox/layout_context.h"
#include "lib/flexbox/root_layout.h"

namespace flexbox {

Tree::Tree(size_t capacity) : nodes_(capacity) {}
Tree::~Tree() = default;

base::Error Tree::invalid(NodeId id) const {
  return base::Error(fmt::format("invalid LayoutId {}v{}", id.index, id.version));
}

NodeId Tree::allocate(Style&& style, std::unique_ptr<MeasureContext> context) {
  if (free_slots_.empty()) {
    // A slot never used before starts out as a new node would be reset to below.
    auto index = static_cast<uint32_t>(nodes_.size());
    Node& node = nodes_.emplace_back(std::move(style), std::move(context));
    ++live_;
    return NodeId{index, node.version};
  }
  uint32_t index = free_slots_.back();
  free_slots_.pop_back();
  Node& node = nodes_[index];
  node.live = true;
  node.style = std::move(style);
  node.context = std::move(context);
  node.children.clear();
  node.parent.reset();
  node.layout = Layout{};
  node.box_basis.reset();
  node.cache.clear();
  node.dirty = true;
  node.runs = 0;
  ++live_;
  return NodeId{index, node.version};
}

NodeId Tree::new_leaf(Style style) { return allocate(std::move(style), nullptr); }

NodeId Tree::new_leaf_with_context(Style style, std::unique_ptr<MeasureContext> context) {
  return allocate(std::move(style), std::move(context));
}

base::Result<void> Tree::set_children(NodeId id, std::span<const NodeId> children) {
  Node* node = find(id);
  if (!node) return invalid(id);
  for (NodeId child : children)
    if (!find(child)) return invalid(child);
  // A child dropped from the list forgets this parent only if it still points here: a child
  // that moved on to another parent keeps its new one.
  for (NodeId old : node->children) {
    Node* child = find(old);
    if (child && child->parent == id) child->parent.reset();
  }
  node->children.assign(children.begin(), children.end());
  for (NodeId child : children) find(child)->parent = id;
  return mark_dirty(id);
}

base::Result<void> Tree::set_context(NodeId id, std::unique_ptr<MeasureContext> context) {
  Node* node = find(id);
  if (!node) return invalid(id);
  node->context = std::move(context);
  return {};
}

MeasureContext* Tree::context(NodeId id) {
  Node* node = find(id);
  return node ? node->context.get() : nullptr;
}

const MeasureContext* Tree::context(NodeId id) const {
  const Node* node = find(id);
  return node ? node->context.get() : nullptr;
}

base::Result<const Style*> Tree::style(NodeId id) const {
  const Node* node = find(id);
  if (!node) return invalid(id);
  return &node->style;
}

base::Result<void> Tree::set_style(NodeId id, Style style) {
  Node* node = find(id);
  if (!node) return invalid(id);
  node->style = std::move(style);
  return {};
}

base::Result<void> Tree::mark_dirty(NodeId id) {
  Node* node = find(id);
  if (!node) return invalid(id);
  // Walk the whole chain: a clean ancestor above a dirty node is possible when the dirty
  // node was never laid out through it.
  while (node) {
    node->cache.clear();
    node->box_basis.reset();
    node->dirty = true;
    node = node->parent ? find(*node->parent) : nullptr;
  }
  return {};
}

bool Tree::is_dirty(NodeId id) const {
  const Node* node = find(id);
  return !node || node->dirty;
}

base::Result<void> Tree::remove(NodeId id) {
  Node* node = find(id);
  if (!node) return invalid(id);
  if (node->parent) {
    if (Node* parent = find(*node->parent)) {
      auto& list = parent->children;
      std::erase(list, id);
      TRY(mark_dirty(*node->parent));
    }
  }
  for (NodeId child_id : node->children) {
    Node* child = find(child_id);
    if (child && child->parent == id) child->parent.reset();
  }
  node->children.clear();
  node->context.reset();
  node->style = Style{};
  node->cache.clear();
  node->live = false;
  ++node->version;
  free_slots_.push_back(id.index);
  --live_;
  return {};
}

std::optional<NodeId> Tree::parent(NodeId id) const {
  const Node* node = find(id);
  return node ? node->parent : std::nullopt;
}

std::span<const NodeId> Tree::children(NodeId id) const {
  const Node* node = find(id);
  if (!node) return {};
  return node->children;
}

base::Result<Layout> Tree::layout(NodeId id) const {
  const Node* node = find(id);
  if (!node) return invalid(id);
  return node->layout;
}

uint64_t Tree::layout_runs(NodeId id) const {
  const Node* node = find(id);
  return node ? node->runs : 0;
}

base::Result<void> Tree::compute_layout(NodeId root, AvailableSize available,
                                        const MeasureFunction& measure) {
  if (!find(root)) return invalid(root);
  LayoutContext context(*this, measure);
  layout_root(context, root, available);
  return {};
}

}  // namespace flexbox

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "lib/flexbox/geometry.h"
#include "lib/flexbox/layout_cache.h"
#include "lib/flexbox/stable_slots.h"
#include "lib/flexbox/style.h"

namespace flexbox {

// What a node's owner attaches to a leaf to measure its content (text, a list's content).
// The tree owns it and hands it back to the measure function; it never looks inside.
class MeasureContext {
 public:
  virtual ~MeasureContext() = default;
};

// A leaf's measurement request. Known sizes and available space are the leaf's content box
// (its padding and border are already taken off); the answer is the content size.
struct MeasureRequest {
  NodeId node;
  MeasureContext& context;
  KnownSize known;
  AvailableSize available;
};
// A leaf's content size, and where the first line of its content sits (from the content box's
// top edge) when it has lines: text does, a picture does not.
struct Measurement {
  Size<float> size;
  std::optional<float> first_baseline;

  Measurement(Size<float> content = {}, std::optional<float> baseline = std::nullopt)  // NOLINT: a size alone converts
      : size(content), first_baseline(baseline) {}
};
using MeasureFunction = std::function<Measurement(const MeasureRequest&)>;

// The computed box of one node, unrounded. The location is the border box's top-left corner
// relative to the parent's border box; the size is the border box.
struct Layout {
  Point<float> location;
  Size<float> size;
  Edges<float> padding;
  Edges<float> border;
  friend bool operator==(const Layout&, const Layout&) = default;
};

// A tree of boxes laid out by CSS block, flexbox and grid rules. Each node keeps its results
// across layouts until it, or something below it, is marked dirty.
class Tree {
 public:
  explicit Tree(size_t capacity = 16);
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  NodeId new_leaf(Style style);
  NodeId new_leaf_with_context(Style style, std::unique_ptr<MeasureContext> context);

  // Replaces the child list. Each child's parent becomes `node`; a child is not taken out
  // of the list of a parent it had before. Marks `node` dirty.
  base::Result<void> set_children(NodeId node, std::span<const NodeId> children);
  // Sets, replaces or (with nullptr) removes the measure context; does not mark dirty.
  base::Result<void> set_context(NodeId node, std::unique_ptr<MeasureContext> context);
  MeasureContext* context(NodeId node);
  const MeasureContext* context(NodeId node) const;

  base::Result<const Style*> style(NodeId node) const;
  // Replaces the style; does not mark dirty.
  base::Result<void> set_style(NodeId node, Style style);

  // Drops the cached results of the node and of every ancestor.
  base::Result<void> mark_dirty(NodeId node);
  bool is_dirty(NodeId node) const;

  // Frees the node's slot; its parent's list loses it and the parent is marked dirty.
  base::Result<void> remove(NodeId node);

  std::optional<NodeId> parent(NodeId node) const;
  // The list as last set (it may name removed nodes); empty for an invalid id.
  std::span<const NodeId> children(NodeId node) const;
  bool is_live(NodeId node) const;
  size_t live_count() const { return live_; }

  // Lays out the subtree of `root` (any node) inside the given room. The root's location is
  // its margin offset.
  base::Result<void> compute_layout(NodeId root, AvailableSize available,
                                    const MeasureFunction& measure = nullptr);

  // The result of the last layout; zeros for a node never laid out.
  base::Result<Layout> layout(NodeId node) const;
  // The same without a copy, for callers that read every node each frame; null for an id
  // that names no live node.
  const Layout* layout_ref(NodeId node) const {
    const Node* n = find(node);
    return n ? &n->layout : nullptr;
  }

  // Number of times the layout algorithms ran on a node since it was created (cache misses).
  uint64_t layout_runs(NodeId node) const;

 private:
  friend class LayoutContext;

  // Ordered so that what layout reads of every node shares few cache lines.
  struct Node {
    Node() = default;
    // A live node made straight from its style, for a slot used for the first time.
    Node(Style&& s, std::unique_ptr<MeasureContext> c) : live(true), context(std::move(c)), style(std::move(s)) {}

    uint32_t version = 0;
    bool live = false;
    bool dirty = true;
    std::optional<NodeId> parent;
    std::vector<NodeId> children;
    std::unique_ptr<MeasureContext> context;
    Layout layout;
    // The containing-block width the padding and border in `layout` were resolved against,
    // once they are written.
    std::optional<std::optional<float>> box_basis;
    Style style;
    LayoutCache cache;
    uint64_t runs = 0;
  };

  Node* find(NodeId id);
  const Node* find(NodeId id) const;
  base::Error invalid(NodeId id) const;
  NodeId allocate(Style&& style, std::unique_ptr<MeasureContext> context);

  // Nodes stay where they are as the tree grows.
  StableSlots<Node> nodes_;
  std::vector<uint32_t> free_slots_;
  size_t live_ = 0;
  // Sized runs begun so far: each run's recording takes the next number, which its children's
  // placements carry.
  uint64_t recordings_ = 0;
};

// Inline: layout asks it for every child it visits.
inline const Tree::Node* Tree::find(NodeId id) const {
  if (id.index >= nodes_.size()) return nullptr;
  const Node& node = nodes_[id.index];
  return node.live && node.version == id.version ? &node : nullptr;
}

inline Tree::Node* Tree::find(NodeId id) { return const_cast<Node*>(std::as_const(*this).find(id)); }

inline bool Tree::is_live(NodeId id) const { return find(id) != nullptr; }

}  // namespace flexbox

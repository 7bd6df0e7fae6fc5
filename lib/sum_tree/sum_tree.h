#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace sum_tree {

// Which item a seek stops at when the target falls exactly on the boundary between two items:
// the earlier one (Left) or the later one (Right).
enum class Bias { Left, Right };

// An item type T gives `using Summary = ...;` and `Summary summary() const`. A Summary is
// default-constructed as the empty summary and adds another with `+=`.
template <class T>
concept Summarized = requires(const T& item, typename T::Summary& sum) {
  { item.summary() } -> std::same_as<typename T::Summary>;
  sum += item.summary();
};

// A persistent ordered sequence whose nodes cache the summary of their items, so that the
// summary before any position, and the position at which a summed dimension reaches a value,
// are found in logarithmic time. A copy shares every node; the operations that change a tree
// build new nodes along the touched paths and share the rest, so a copy taken earlier keeps
// seeing the items it was taken with.
template <Summarized T>
class SumTree {
 public:
  using Summary = typename T::Summary;

  SumTree() = default;
  static SumTree from_items(std::vector<T> items);

  uint64_t count() const { return root_ ? root_->count : 0; }
  bool empty() const { return !root_; }
  Summary summary() const { return root_ ? root_->summary : Summary{}; }

  // The item at `index`, or nullptr past the end.
  const T* item(uint64_t index) const;
  // The summary of the items before `index` (of them all past the end).
  Summary summary_before(uint64_t index) const;

  // The index of the first item at which the dimension, summed from the start, goes past
  // `target` (Right) or reaches it (Left), with the summary of the items before it; the count
  // and the whole summary when no item does. `dimension(summary)` must not decrease as items
  // are added.
  template <class Dimension, class V>
  std::pair<uint64_t, Summary> seek(Dimension dimension, V target, Bias bias) const;

  // The items [begin, end) (clamped to the count) as a tree of their own.
  SumTree slice(uint64_t begin, uint64_t end) const;
  // This tree's items followed by `other`'s.
  SumTree append(const SumTree& other) const;
  // The items from `begin` on replaced one for one by `items` (those past the end are
  // dropped): only the nodes over the replaced run are copied, and the tree keeps its shape.
  SumTree replace(uint64_t begin, std::span<const T> items) const;
  // Items [begin, end) replaced by `items`.
  SumTree splice(uint64_t begin, uint64_t end, std::vector<T> items) const {
    return slice(0, begin).append(from_items(std::move(items))).append(slice(end, count()));
  }

  // Calls `f(index, item)` for the items from `begin` on, in order, while it answers true.
  template <class F>
  void for_each_from(uint64_t begin, F&& f) const {
    auto everything = [](const Summary&) { return true; };
    if (root_) walk(*root_, begin, 0, everything, f);
  }
  // The same over the items whose summary `keep(summary)` accepts, skipping every run whose
  // summary it refuses: the summary prunes the walk to the runs that may hold what `f` looks for.
  template <class Keep, class F>
  void for_each_where(Keep&& keep, F&& f) const {
    if (root_) walk(*root_, 0, 0, keep, f);
  }

  // Whether two trees are the same nodes (not merely equal items).
  bool shares_root_with(const SumTree& other) const { return root_ == other.root_; }

 private:
  // A node holds at most this many items (a leaf) or children.
  static constexpr size_t kMaxFill = 32;

  struct Node;
  using NodeRef = std::shared_ptr<const Node>;
  struct Node {
    Summary summary;
    uint64_t count = 0;
    uint32_t height = 0;  // 0 for a leaf
    std::vector<T> items;
    std::vector<NodeRef> children;
  };
  using Nodes = std::vector<NodeRef>;

  explicit SumTree(NodeRef root) : root_(std::move(root)) {}

  // The leaf that holds the item at `index` (below the count) and its place there;
  // `passed(summary)` hears the summary of every subtree passed on the way down.
  template <class Passed>
  std::pair<const Node*, uint64_t> descend(uint64_t index, Passed&& passed) const;

  static NodeRef leaf(std::vector<T> items);
  static NodeRef parent(Nodes children);
  // One node of `height` from the items or children, or two when they overfill one.
  static Nodes fill(std::vector<T> items);
  static Nodes fill(Nodes children);
  static Nodes merge_siblings(const Node& left, const Node& right);
  static Nodes append_lower(const Node& tall, const NodeRef& low);
  static Nodes prepend_lower(const NodeRef& low, const Node& tall);
  static NodeRef join(Nodes nodes);
  static NodeRef concat(const NodeRef& left, const NodeRef& right);
  static NodeRef slice_node(const NodeRef& node, uint64_t begin, uint64_t end);
  static NodeRef replace_node(const Node& node, uint64_t begin, std::span<const T> items);

  template <class Keep, class F>
  static bool walk(const Node& node, uint64_t begin, uint64_t first, Keep& keep, F& f);

  NodeRef root_;
};

template <Summarized T>
SumTree<T> SumTree<T>::from_items(std::vector<T> items) {
  if (items.empty()) return {};
  Nodes level;
  level.reserve(items.size() / kMaxFill + 1);
  for (size_t at = 0; at < items.size(); at += kMaxFill) {
    size_t end = std::min(items.size(), at + kMaxFill);
    level.push_back(leaf({std::make_move_iterator(items.begin() + at), std::make_move_iterator(items.begin() + end)}));
  }
  while (level.size() > 1) {
    Nodes up;
    up.reserve(level.size() / kMaxFill + 1);
    for (size_t at = 0; at < level.size(); at += kMaxFill) {
      size_t end = std::min(level.size(), at + kMaxFill);
      up.push_back(parent({level.begin() + at, level.begin() + end}));
    }
    level = std::move(up);
  }
  return SumTree(std::move(level.front()));
}

template <Summarized T>
template <class Passed>
std::pair<const typename SumTree<T>::Node*, uint64_t> SumTree<T>::descend(uint64_t index, Passed&& passed) const {
  const Node* node = root_.get();
  while (node->height > 0) {
    for (const NodeRef& child : node->children) {
      if (index < child->count) {
        node = child.get();
        break;
      }
      passed(child->summary);
      index -= child->count;
    }
  }
  return {node, index};
}

template <Summarized T>
const T* SumTree<T>::item(uint64_t index) const {
  if (index >= count()) return nullptr;
  auto [leaf, at] = descend(index, [](const Summary&) {});
  return &leaf->items[at];
}

template <Summarized T>
typename SumTree<T>::Summary SumTree<T>::summary_before(uint64_t index) const {
  if (index >= count()) return summary();
  Summary before;
  auto [leaf, at] = descend(index, [&](const Summary& passed) { before += passed; });
  for (uint64_t i = 0; i < at; ++i) before += leaf->items[i].summary();
  return before;
}

template <Summarized T>
template <class Dimension, class V>
std::pair<uint64_t, typename SumTree<T>::Summary> SumTree<T>::seek(Dimension dimension, V target, Bias bias) const {
  auto stops = [&](const Summary& through) {
    auto value = dimension(through);
    return bias == Bias::Right ? value > target : value >= target;
  };
  Summary before;
  uint64_t index = 0;
  const Node* node = root_.get();
  if (!node || !stops(node->summary)) return {count(), summary()};
  while (node->height > 0) {
    const Node* next = nullptr;
    for (const NodeRef& child : node->children) {
      Summary through = before;
      through += child->summary;
      if (stops(through)) {
        next = child.get();
        break;
      }
      before = std::move(through);
      index += child->count;
    }
    // Sums taken in another order may round apart: the last child then holds the stop.
    if (!next) return {count(), summary()};
    node = next;
  }
  for (const T& item : node->items) {
    Summary through = before;
    through += item.summary();
    if (stops(through)) return {index, before};
    before = std::move(through);
    ++index;
  }
  return {count(), summary()};
}

template <Summarized T>
typename SumTree<T>::NodeRef SumTree<T>::leaf(std::vector<T> items) {
  auto node = std::make_shared<Node>();
  for (const T& item : items) node->summary += item.summary();
  node->count = items.size();
  node->items = std::move(items);
  return node;
}

template <Summarized T>
typename SumTree<T>::NodeRef SumTree<T>::parent(Nodes children) {
  auto node = std::make_shared<Node>();
  for (const NodeRef& child : children) {
    node->summary += child->summary;
    node->count += child->count;
  }
  node->height = children.front()->height + 1;
  node->children = std::move(children);
  return node;
}

template <Summarized T>
typename SumTree<T>::Nodes SumTree<T>::fill(std::vector<T> items) {
  if (items.size() <= kMaxFill) return {leaf(std::move(items))};
  size_t half = items.size() / 2;
  std::vector<T> right(std::make_move_iterator(items.begin() + half), std::make_move_iterator(items.end()));
  items.resize(half);
  return {leaf(std::move(items)), leaf(std::move(right))};
}

template <Summarized T>
typename SumTree<T>::Nodes SumTree<T>::fill(Nodes children) {
  if (children.size() <= kMaxFill) return {parent(std::move(children))};
  size_t half = children.size() / 2;
  Nodes right(children.begin() + half, children.end());
  children.resize(half);
  return {parent(std::move(children)), parent(std::move(right))};
}

template <Summarized T>
typename SumTree<T>::Nodes SumTree<T>::merge_siblings(const Node& left, const Node& right) {
  if (left.height == 0) {
    std::vector<T> items = left.items;
    items.insert(items.end(), right.items.begin(), right.items.end());
    return fill(std::move(items));
  }
  Nodes children = left.children;
  children.insert(children.end(), right.children.begin(), right.children.end());
  return fill(std::move(children));
}

// `low` joins the right edge of the taller `tall`: the result has tall's height.
template <Summarized T>
typename SumTree<T>::Nodes SumTree<T>::append_lower(const Node& tall, const NodeRef& low) {
  const NodeRef& last = tall.children.back();
  Nodes tail = last->height == low->height ? merge_siblings(*last, *low) : append_lower(*last, low);
  Nodes children(tall.children.begin(), tall.children.end() - 1);
  children.insert(children.end(), tail.begin(), tail.end());
  return fill(std::move(children));
}

template <Summarized T>
typename SumTree<T>::Nodes SumTree<T>::prepend_lower(const NodeRef& low, const Node& tall) {
  const NodeRef& first = tall.children.front();
  Nodes head = first->height == low->height ? merge_siblings(*low, *first) : prepend_lower(low, *first);
  head.insert(head.end(), tall.children.begin() + 1, tall.children.end());
  return fill(std::move(head));
}

template <Summarized T>
typename SumTree<T>::NodeRef SumTree<T>::join(Nodes nodes) {
  return nodes.size() == 1 ? std::move(nodes.front()) : parent(std::move(nodes));
}

template <Summarized T>
typename SumTree<T>::NodeRef SumTree<T>::concat(const NodeRef& left, const NodeRef& right) {
  if (!left) return right;
  if (!right) return left;
  if (left->height == right->height) return join(merge_siblings(*left, *right));
  if (left->height > right->height) return join(append_lower(*left, right));
  return join(prepend_lower(left, *right));
}

template <Summarized T>
typename SumTree<T>::NodeRef SumTree<T>::slice_node(const NodeRef& node, uint64_t begin, uint64_t end) {
  if (begin == 0 && end >= node->count) return node;
  if (node->height == 0) {
    return leaf(
        {node->items.begin() + static_cast<ptrdiff_t>(begin), node->items.begin() + static_cast<ptrdiff_t>(end)});
  }
  NodeRef result;
  uint64_t first = 0;
  for (const NodeRef& child : node->children) {
    uint64_t last = first + child->count;
    if (last > begin && first < end) {
      uint64_t from = begin > first ? begin - first : 0;
      uint64_t to = std::min(end, last) - first;
      result = concat(result, slice_node(child, from, to));
    }
    if (last >= end) break;
    first = last;
  }
  return result;
}

template <Summarized T>
SumTree<T> SumTree<T>::slice(uint64_t begin, uint64_t end) const {
  end = std::min(end, count());
  if (begin >= end) return {};
  return SumTree(slice_node(root_, begin, end));
}

// `items` replaces the node's items from `begin` (an index within the node) on, as far as the
// node reaches.
template <Summarized T>
typename SumTree<T>::NodeRef SumTree<T>::replace_node(const Node& node, uint64_t begin, std::span<const T> items) {
  if (node.height == 0) {
    std::vector<T> replaced = node.items;
    for (size_t i = 0; i < items.size() && begin + i < replaced.size(); ++i) replaced[begin + i] = items[i];
    return leaf(std::move(replaced));
  }
  Nodes children = node.children;
  uint64_t first = 0;
  for (NodeRef& child : children) {
    uint64_t last = first + child->count;
    if (last > begin && !items.empty()) {
      uint64_t from = begin > first ? begin - first : 0;
      child = replace_node(*child, from, items);
      size_t used = std::min<uint64_t>(items.size(), child->count - from);
      items = items.subspan(used);
    }
    first = last;
  }
  return parent(std::move(children));
}

template <Summarized T>
SumTree<T> SumTree<T>::replace(uint64_t begin, std::span<const T> items) const {
  if (begin >= count() || items.empty()) return *this;
  return SumTree(replace_node(*root_, begin, items.first(std::min<uint64_t>(items.size(), count() - begin))));
}

template <Summarized T>
SumTree<T> SumTree<T>::append(const SumTree& other) const {
  return SumTree(concat(root_, other.root_));
}

// Visits the items of `node` from `begin` (an index within the node); `first` is the index of
// the node's first item. Answers false once `f` asked to stop.
template <Summarized T>
template <class Keep, class F>
bool SumTree<T>::walk(const Node& node, uint64_t begin, uint64_t first, Keep& keep, F& f) {
  if (!keep(node.summary)) return true;
  if (node.height == 0) {
    for (uint64_t i = begin; i < node.items.size(); ++i) {
      if (keep(node.items[i].summary()) && !f(first + i, node.items[i])) return false;
    }
    return true;
  }
  for (const NodeRef& child : node.children) {
    if (begin < child->count) {
      if (!walk(*child, begin, first, keep, f)) return false;
      begin = 0;
    } else {
      begin -= child->count;
    }
    first += child->count;
  }
  return true;
}

}  // namespace sum_tree

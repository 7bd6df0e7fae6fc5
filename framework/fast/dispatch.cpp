/*
 * Appends ranges of nodes from one dispatch tree to another, translating parent links and
 * registering focus and view ids for the copies. With a splice record, the last copied node and
 * its copied ancestors stay open on the target's stack, so that later copies can hang under them
 * until the pop functions close them. The recorded variants also note each range, which lets a
 * source index be mapped to its copy. Listeners are moved out of the source, so a range gives them
 * up only once.
 */
#include "framework/fast/dispatch.h"

#include <algorithm>

namespace brix::fast_dispatch {

bool copy_dispatch_nodes(DispatchTree& target, DispatchTree& source, size_t start, size_t end, SpliceRecord* splice,
                         FocusId focused) {
  end = std::min(end, source.nodes_.size());
  start = std::min(start, end);
  const size_t k = splice ? splice->size() : 0;
  std::vector<size_t>& stack = target.node_stack_;
  std::optional<size_t> default_parent;
  // The top k stack entries are spliced nodes, so the default parent lies just below them. With
  // stack {0, 1, 2, 3} and k = 3 it is node 0.
  if (stack.size() > k) default_parent = stack[stack.size() - 1 - k];
  const size_t base = target.nodes_.size();
  // Entry j of the record belongs to stack slot `open_base + j`. The record and the top of the
  // stack must therefore stay in step.
  const size_t open_base = stack.size() - std::min(k, stack.size());
  // How many record entries are still open to matching. It only shrinks, so a later node cannot
  // hang under an entry that an earlier one closed.
  size_t considered = k;
  bool copied_focus = false;
  // Grown at most once per copy, geometrically: a reused page copies thousands of nodes.
  if (size_t needed = base + (end - start); needed > target.nodes_.capacity()) {
    target.nodes_.reserve(std::max(needed, 2 * target.nodes_.capacity()));
  }

  // The nearest view id above a new node, for dropping a repeated one.
  auto nearest_view = [&](std::optional<size_t> i) -> std::optional<EntityId> {
    for (; i; i = target.nodes_[*i].parent) {
      if (target.nodes_[*i].view_id) return target.nodes_[*i].view_id;
    }
    return std::nullopt;
  };

  for (size_t index = start; index < end; ++index) {
    DispatchNode& from = source.nodes_[index];
    // Built in place: the copy's own index is the tree's last.
    const size_t own = target.nodes_.size();
    DispatchNode& copy = target.nodes_.emplace_back();
    copy.parent = default_parent;
    // A parent inside the range moves with it. Copying from 1 into a tree of one node, source
    // parent 1 becomes 1 + (1 - 1) = 1.
    if (from.parent && *from.parent >= start && *from.parent < index) {
      copy.parent = base + (*from.parent - start);
    } else if (from.parent && splice) {
      // Searches from the innermost open node outwards. Without a match the default parent stays
      // and nothing is closed.
      for (size_t j = considered; j-- > 0;) {
        if ((*splice)[j] == *from.parent) {
          copy.parent = stack[open_base + j];
          considered = j + 1;
          break;
        }
      }
    }
    if (from.focus_id) {
      copy.focus_id = from.focus_id;
      target.focusable_node_ids_[*from.focus_id] = own;
      if (*from.focus_id == focused) copied_focus = true;
    }
    // The parent must be set before this, as the search climbs the target from it. A dropped id is
    // not registered either, so the map does not move to this copy.
    if (from.view_id && nearest_view(copy.parent) != from.view_id) {
      copy.view_id = from.view_id;
      target.view_node_ids_[*from.view_id] = own;
    }
    copy.key_listeners = std::move(from.key_listeners);
    copy.action_listeners = std::move(from.action_listeners);
    copy.modifiers_changed_listeners = std::move(from.modifiers_changed_listeners);
    // Unlike the listeners, the context is copied and stays in the source.
    copy.context = from.context;
  }

  // An empty range leaves both the record and the stack as they were.
  if (splice && end > start) {
    // The record's nodes past the matched part are closed now.
    while (splice->size() > considered) {
      target.pop_node();
      splice->pop_back();
    }
    std::vector<size_t> chain;
    // Climbs from the last copied node until a parent lies outside this copy. The chain is then
    // pushed in reverse, outermost node first.
    for (std::optional<size_t> i = target.nodes_.size() - 1; i && *i >= base; i = target.nodes_[*i].parent) {
      chain.push_back(*i);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const DispatchNode& node = target.nodes_[*it];
      stack.push_back(*it);
      if (node.context) target.context_stack_.push_back(*node.context);
      if (node.view_id) target.view_stack_.push_back(*node.view_id);
      // The record holds source indices, while the stack holds target ones.
      splice->push_back(start + (*it - base));
    }
  }
  return copied_focus;
}

std::optional<size_t> map_dispatch_index(std::span<const CopiedDispatchRange> copies, size_t index) {
  // Source ranges are half-open and the first match wins. For {0, 2, 2, 4}, index 1 maps to 2 + (1
  // - 0) = 3, and index 2 is not covered.
  for (const CopiedDispatchRange& range : copies) {
    if (index >= range.source_start && index < range.source_end)
      return range.target_start + (index - range.source_start);
  }
  return std::nullopt;
}

namespace {
bool copy_recorded(DispatchTree& target, DispatchTree& source, size_t start, size_t end, SpliceRecord* splice,
                   FocusId focused, std::vector<CopiedDispatchRange>& copies) {
  size_t before = target.size();
  bool copied_focus = copy_dispatch_nodes(target, source, start, end, splice, focused);
  copies.push_back({start, end, before, target.size()});
  return copied_focus;
}
}  // namespace

bool copy_dispatch_nodes_recorded(DispatchTree& target, DispatchTree& source, size_t start, size_t end, FocusId focused,
                                  std::vector<CopiedDispatchRange>& copies) {
  return copy_recorded(target, source, start, end, nullptr, focused, copies);
}

bool copy_spliced_dispatch_nodes_recorded(DispatchTree& target, DispatchTree& source, size_t start, size_t end,
                                          SpliceRecord& splice, FocusId focused,
                                          std::vector<CopiedDispatchRange>& copies) {
  return copy_recorded(target, source, start, end, &splice, focused, copies);
}

void pop_spliced_nodes(DispatchTree& tree, SpliceRecord& splice) {
  while (!splice.empty()) {
    tree.pop_node();
    splice.pop_back();
  }
}

// With record {0, 1, 3} and `keep` 1, only 3 is popped. If `keep` is not on the record, everything
// is popped.
void pop_spliced_nodes_to(DispatchTree& tree, SpliceRecord& splice, size_t keep) {
  while (!splice.empty() && splice.back() != keep) {
    tree.pop_node();
    splice.pop_back();
  }
}

}  // namespace brix::fast_dispatch

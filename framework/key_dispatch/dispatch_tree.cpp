#include "framework/key_dispatch/dispatch_tree.h"

#include <algorithm>

#include "base/panic.h"

namespace brix {

DispatchTree::DispatchTree(std::shared_ptr<KeymapCell> keymap) : keymap_(std::move(keymap)) {}
DispatchTree::DispatchTree(DispatchTree&&) noexcept = default;
DispatchTree& DispatchTree::operator=(DispatchTree&&) noexcept = default;
DispatchTree::~DispatchTree() = default;

// ---- Building

size_t DispatchTree::push_node() {
  size_t index = nodes_.size();
  DispatchNode node;
  node.parent = current_node();
  nodes_.push_back(std::move(node));
  node_stack_.push_back(index);
  return index;
}

void DispatchTree::pop_node() {
  if (node_stack_.empty()) base::fatal("popped a dispatch node from an empty node stack");
  const DispatchNode& popped = node(node_stack_.back());
  if (popped.context) context_stack_.pop_back();
  if (popped.view_id) view_stack_.pop_back();
  node_stack_.pop_back();
}

void DispatchTree::reenter_node(size_t index) {
  const DispatchNode& target = node(index);
  auto push = [&](size_t i) {
    const DispatchNode& n = node(i);
    if (n.context) context_stack_.push_back(*n.context);
    if (n.view_id) view_stack_.push_back(*n.view_id);
    node_stack_.push_back(i);
  };
  if (!node_stack_.empty()) {
    if (target.parent) {
      while (!node_stack_.empty() && node_stack_.back() != *target.parent) pop_node();
    } else {
      while (!node_stack_.empty()) pop_node();
    }
    if (!node_stack_.empty() || !target.parent) {
      push(index);
      return;
    }
  }
  if (!target.parent) {
    push(index);
    return;
  }
  // The stacks are empty: push the chain from the node up, then turn it root first.
  for (std::optional<size_t> i = index; i; i = node(*i).parent) push(*i);
  std::reverse(node_stack_.begin(), node_stack_.end());
  std::reverse(context_stack_.begin(), context_stack_.end());
  std::reverse(view_stack_.begin(), view_stack_.end());
}

void DispatchTree::set_key_context(const KeyContext& context) {
  node(node_stack_.back()).context = context;
  context_stack_.push_back(context);
}

void DispatchTree::set_focus_id(FocusId id) {
  size_t current = node_stack_.back();
  node(current).focus_id = id;
  focusable_node_ids_[id] = current;
}

void DispatchTree::set_view_id(EntityId id) {
  if (!view_stack_.empty() && view_stack_.back() == id) return;
  size_t current = node_stack_.back();
  node(current).view_id = id;
  view_node_ids_[id] = current;
  view_stack_.push_back(id);
}

void DispatchTree::add_node_listener(KeyListener listener) {
  node(node_stack_.back()).key_listeners.push_back(std::move(listener));
}

void DispatchTree::add_modifiers_listener(ModifiersChangedListener listener) {
  node(node_stack_.back()).modifiers_changed_listeners.push_back(std::move(listener));
}

void DispatchTree::on_action(TypeId action_type, NodeActionListener listener) {
  node(node_stack_.back()).action_listeners.push_back({action_type, std::move(listener)});
}

void DispatchTree::truncate(size_t index) {
  for (size_t i = index; i < nodes_.size(); ++i) {
    if (nodes_[i].focus_id) focusable_node_ids_.erase(*nodes_[i].focus_id);
    if (nodes_[i].view_id) view_node_ids_.erase(*nodes_[i].view_id);
  }
  if (index < nodes_.size()) nodes_.erase(nodes_.begin() + static_cast<ptrdiff_t>(index), nodes_.end());
}

void DispatchTree::clear() {
  node_stack_.clear();
  context_stack_.clear();
  view_stack_.clear();
  nodes_.clear();
  focusable_node_ids_.clear();
  view_node_ids_.clear();
}

// ---- Queries

DispatchNode& DispatchTree::node(size_t index) {
  if (index >= nodes_.size()) base::fatal("dispatch node index out of bounds");
  return nodes_[index];
}

const DispatchNode& DispatchTree::node(size_t index) const {
  if (index >= nodes_.size()) base::fatal("dispatch node index out of bounds");
  return nodes_[index];
}

std::optional<size_t> DispatchTree::current_node() const {
  if (node_stack_.empty()) return std::nullopt;
  return node_stack_.back();
}

DispatchPath DispatchTree::dispatch_path(size_t target) const {
  DispatchPath path;
  for (std::optional<size_t> i = target; i; i = node(*i).parent) path.push_back(*i);
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<KeyContext> DispatchTree::context_stack_for_path(std::span<const size_t> path) const {
  std::vector<KeyContext> stack;
  for (size_t i : path) {
    if (const std::optional<KeyContext>& context = node(i).context) stack.push_back(*context);
  }
  return stack;
}

bool DispatchTree::focus_contains(FocusId parent, FocusId child) const {
  if (parent == child) return true;
  std::optional<size_t> parent_node = focusable_node_id(parent);
  std::optional<size_t> child_node = focusable_node_id(child);
  if (!parent_node || !child_node) return false;
  for (std::optional<size_t> i = child_node; i; i = node(*i).parent) {
    if (*i == *parent_node) return true;
  }
  return false;
}

FocusPath DispatchTree::focus_path(FocusId id) const {
  FocusPath path;
  std::optional<size_t> target = focusable_node_id(id);
  if (!target) return path;
  for (size_t i : dispatch_path(*target)) {
    if (node(i).focus_id) path.push_back(*node(i).focus_id);
  }
  return path;
}

bool DispatchTree::is_action_available(const Action& action, size_t target) const {
  TypeId type = action.type_id();
  for (size_t i : dispatch_path(target)) {
    for (const DispatchNode::ActionEntry& entry : node(i).action_listeners) {
      if (entry.action_type == type) return true;
    }
  }
  return false;
}

std::optional<size_t> DispatchTree::focusable_node_id(FocusId id) const {
  auto found = focusable_node_ids_.find(id);
  if (found == focusable_node_ids_.end()) return std::nullopt;
  return found->second;
}

std::optional<size_t> DispatchTree::view_node_id(EntityId id) const {
  auto found = view_node_ids_.find(id);
  if (found == view_node_ids_.end()) return std::nullopt;
  return found->second;
}

// ---- Keys

BindingsForInput DispatchTree::bindings_for_input(std::span<const Keystroke> input, std::span<const size_t> path,
                                                  std::vector<KeyContext>* context_stack) const {
  std::vector<KeyContext> stack = context_stack_for_path(path);
  BindingsForInput found;
  if (keymap_) found = keymap_->borrow()->bindings_for_input(input, stack);
  if (context_stack) *context_stack = std::move(stack);
  return found;
}

DispatchResult DispatchTree::dispatch_key(std::vector<Keystroke> pending, Keystroke keystroke,
                                          std::span<const size_t> path) const {
  pending.push_back(keystroke);
  DispatchResult result;
  BindingsForInput found = bindings_for_input(pending, path, &result.context_stack);
  if (found.pending) {
    result.pending = std::move(pending);
    result.pending_has_binding = !found.bindings.empty();
    return result;
  }
  if (!found.bindings.empty()) {
    result.bindings = std::move(found.bindings);
    return result;
  }
  if (pending.size() == 1) return result;
  // The earlier keystrokes lead nowhere with this one: replay what they resolve to and try
  // this one again after the rest.
  pending.pop_back();
  auto [rest, replay] = longest_prefix_match(pending, path);
  DispatchResult again = dispatch_key(std::move(rest), std::move(keystroke), path);
  again.to_replay.insert(again.to_replay.begin(), std::move(replay));
  return again;
}

std::pair<std::vector<Keystroke>, Replay> DispatchTree::longest_prefix_match(std::span<const Keystroke> keystrokes,
                                                                             std::span<const size_t> path) const {
  for (size_t length = keystrokes.size(); length >= 1; --length) {
    BindingsForInput found = bindings_for_input(keystrokes.first(length), path);
    if (!found.bindings.empty()) {
      return {std::vector<Keystroke>(keystrokes.begin() + static_cast<ptrdiff_t>(length), keystrokes.end()),
              Replay{keystrokes[length - 1], std::move(found.bindings)}};
    }
  }
  return {std::vector<Keystroke>(keystrokes.begin() + 1, keystrokes.end()), Replay{keystrokes[0], {}}};
}

std::vector<Replay> DispatchTree::split_pending(std::span<const Keystroke> keystrokes,
                                                std::span<const size_t> path) const {
  std::vector<Replay> replays;
  std::vector<Keystroke> rest(keystrokes.begin(), keystrokes.end());
  while (!rest.empty()) {
    auto [left, replay] = longest_prefix_match(rest, path);
    replays.push_back(std::move(replay));
    rest = std::move(left);
  }
  return replays;
}

std::vector<KeyBinding> DispatchTree::pending_bindings(std::span<const Keystroke> input,
                                                       std::span<const size_t> path) const {
  if (!keymap_) return {};
  return keymap_->borrow()->pending_bindings(input, context_stack_for_path(path));
}

std::optional<KeyBinding> DispatchTree::binding_for_action(const Action& action,
                                                           std::span<const KeyContext> stack) const {
  if (!keymap_) return std::nullopt;
  return keymap_->borrow()->binding_for_action(action, stack);
}

}  // namespace brix

#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/fx_hash.h"
#include "base/unique_function.h"
#include "framework/app/action_listeners.h"
#include "framework/app/entity_id.h"
#include "framework/focus/focus_id.h"
#include "framework/keymap/keymap.h"
#include "framework/platform/platform_input.h"
#include "framework/support/inline_vector.h"

namespace brix {

class App;
class DispatchTree;
class Window;

namespace fast_dispatch {
// The source indices of copied nodes that are open on the target's node stack, outermost
// first: how a reused subtree and the painting around it nest.
using SpliceRecord = std::vector<size_t>;
// Copies the source (rendered) tree's nodes [start, end) of a view reused without painting
// into the target tree, under its current node; their listeners move over. With a splice
// record, painting then continues inside the copied subtree, whose open chain joins the
// node stack and the record. Answers whether the focused element's node was copied.
bool copy_dispatch_nodes(DispatchTree& target, DispatchTree& source, size_t start, size_t end, SpliceRecord* splice,
                         FocusId focused);
}  // namespace fast_dispatch

// Key listeners see the key event (key down or key up) they were registered for.
using KeyListener =
    std::shared_ptr<base::UniqueFunction<void(const PlatformInputEvent& event, DispatchPhase, Window&, App&)>>;
using NodeActionListener = std::shared_ptr<base::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>>;
using ModifiersChangedListener =
    std::shared_ptr<base::UniqueFunction<void(const ModifiersChangedEvent&, Window&, App&)>>;

// One element that takes part in keyboard handling, in one frame.
struct DispatchNode {
  struct ActionEntry {
    TypeId action_type;
    NodeActionListener listener;
  };

  std::optional<size_t> parent;
  std::optional<KeyContext> context;
  std::vector<KeyListener> key_listeners;
  std::vector<ActionEntry> action_listeners;
  std::vector<ModifiersChangedListener> modifiers_changed_listeners;
  std::optional<FocusId> focus_id;
  std::optional<EntityId> view_id;
};

// Node indices from the root down to one node.
using DispatchPath = InlineVector<size_t, 32>;
// Focus ids from the root down to one focusable element.
using FocusPath = InlineVector<FocusId, 8>;

// A keystroke handled as if typed now, with the bindings its prefix resolved to.
struct Replay {
  Keystroke keystroke;
  std::vector<KeyBinding> bindings;
};

// What a key press comes to on the dispatch path.
struct DispatchResult {
  // The prefix of a longer binding, waiting for more input; empty when nothing waits.
  std::vector<Keystroke> pending;
  // The pending keystrokes also fire bindings of their own.
  bool pending_has_binding = false;
  // The bindings that fire now, best first; empty while keystrokes are pending.
  std::vector<KeyBinding> bindings;
  // Keystrokes to handle, in order, before anything else.
  std::vector<Replay> to_replay;
  std::vector<KeyContext> context_stack;
};

// The keyboard side of one frame: one node per element that handles keys, actions or focus,
// built while the frame paints and read by input on the rendered frame.
class DispatchTree {
 public:
  explicit DispatchTree(std::shared_ptr<KeymapCell> keymap = nullptr);
  DispatchTree(DispatchTree&&) noexcept;
  DispatchTree& operator=(DispatchTree&&) noexcept;
  ~DispatchTree();

  void set_keymap(std::shared_ptr<KeymapCell> keymap) { keymap_ = std::move(keymap); }
  const std::shared_ptr<KeymapCell>& keymap() const { return keymap_; }

  // ---- Building
  // Adds a child of the current node (a root when there is none) and makes it current.
  size_t push_node();
  void pop_node();
  // Makes an earlier node current again, with its ancestors' contexts and view ids.
  void reenter_node(size_t node);
  void set_key_context(const KeyContext& context);
  void set_focus_id(FocusId id);
  // Records the view on the current node, unless the view is the innermost one already.
  void set_view_id(EntityId id);
  void add_node_listener(KeyListener listener);
  void add_modifiers_listener(ModifiersChangedListener listener);
  void on_action(TypeId action_type, NodeActionListener listener);
  // Removes the nodes from `index` on, with their focus and view ids.
  void truncate(size_t index);
  // Readies the tree for another frame.
  void clear();

  // ---- Queries
  size_t size() const { return nodes_.size(); }
  DispatchNode& node(size_t index);
  const DispatchNode& node(size_t index) const;
  std::optional<size_t> current_node() const;
  const std::vector<KeyContext>& context_stack() const { return context_stack_; }
  const std::vector<size_t>& node_stack() const { return node_stack_; }
  DispatchPath dispatch_path(size_t node) const;
  std::vector<KeyContext> context_stack_for_path(std::span<const size_t> path) const;
  // True when the ids are equal, or when the parent's node is an ancestor of the child's.
  bool focus_contains(FocusId parent, FocusId child) const;
  FocusPath focus_path(FocusId id) const;
  bool is_action_available(const Action& action, size_t node) const;
  std::optional<size_t> focusable_node_id(FocusId id) const;
  std::optional<size_t> view_node_id(EntityId id) const;

  // ---- Keys
  BindingsForInput bindings_for_input(std::span<const Keystroke> input, std::span<const size_t> path,
                                      std::vector<KeyContext>* context_stack = nullptr) const;
  // Adds the keystroke to the pending ones and decides what it comes to.
  DispatchResult dispatch_key(std::vector<Keystroke> pending, Keystroke keystroke, std::span<const size_t> path) const;
  // Splits the keystrokes (not empty) into the longest prefix that fires bindings, replayed
  // as its last keystroke, and the keystrokes after it.
  std::pair<std::vector<Keystroke>, Replay> longest_prefix_match(std::span<const Keystroke> keystrokes,
                                                                 std::span<const size_t> path) const;
  // The replays that handle all the keystrokes.
  std::vector<Replay> split_pending(std::span<const Keystroke> keystrokes, std::span<const size_t> path) const;
  std::vector<KeyBinding> pending_bindings(std::span<const Keystroke> input, std::span<const size_t> path) const;
  std::optional<KeyBinding> binding_for_action(const Action& action, std::span<const KeyContext> stack) const;

  // ---- Actions
  // Dispatches the action along the path to the node (none: the window's root alone): the
  // App's capture listeners, the nodes' capture listeners root first, their bubble listeners
  // target first, and the App's bubble listeners last when no node handled it. The window's
  // own root listeners, which outlive frames, stand above the tree's root. Answers whether
  // a listener handled the action (left propagation stopped).
  bool dispatch_action(Window& window, std::optional<size_t> node, const Action& action, App& app,
                       ActionListeners& window_listeners) const;

 private:
  friend bool fast_dispatch::copy_dispatch_nodes(DispatchTree& target, DispatchTree& source, size_t start, size_t end,
                                                 fast_dispatch::SpliceRecord* splice, FocusId focused);

  std::vector<size_t> node_stack_;
  std::vector<KeyContext> context_stack_;
  std::vector<EntityId> view_stack_;
  std::vector<DispatchNode> nodes_;
  base::FxHashMap<FocusId, size_t> focusable_node_ids_;
  base::FxHashMap<EntityId, size_t> view_node_ids_;
  std::shared_ptr<KeymapCell> keymap_;
};

}  // namespace brix

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "base/unique_function.h"
#include "framework/focus/focus_id.h"
#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "host/a11y/tree.h"

namespace brix {

class App;
class ElementWindow;

// Node 0 is always the window's root; elements use the ids their global element ids give.
using A11yNodeId = host::a11y::NodeId;
using A11yNode = host::a11y::Node;
using A11yAction = host::a11y::Action;
// Runs when an assistive tool asks the node for the action it was registered for.
using A11yActionHandler = base::UniqueFunction<void(const host::a11y::ActionRequest&, ElementWindow&, App&)>;

// One recorded builder operation, so that content a later frame reuses without building it
// again can put its nodes back.
struct A11yOp {
  enum Kind : uint8_t { kPush = 0, kLeaf = 1, kPop = 2, kSetFocusable = 3, kSetActiveDescendant = 4 };
  uint8_t kind = kPush;
  uint8_t flag = 0;    // a pop: the element set the node's children itself
  uint64_t value = 0;  // a node id, or, for leaves and pops, the index of the node
  uint32_t low = 0;    // a focus id's index and version
  uint32_t high = 0;
  friend bool operator==(const A11yOp&, const A11yOp&) = default;
};

// The operations of one subtree with the nodes they complete and the bounds of the nodes they
// open; immutable once made.
struct A11yRecording {
  std::vector<A11yOp> ops;
  std::vector<std::pair<A11yNodeId, A11yNode>> nodes;
  std::vector<std::pair<A11yNodeId, Bounds<Pixels>>> bounds;
  bool leaf_has_bounds = false;
};

// Where the builder stood, for rolling back what a speculative measure built.
struct A11yCheckpoint {
  std::optional<A11yNodeId> focus_claim;
  std::optional<A11yNodeId> active_descendant_claim;
  size_t depth = 0;
  size_t emitted = 0;
  size_t children = 0;
  size_t recording = 0;
};

// The last tree handed to the platform, with what it was built from.
struct A11yLastUpdate {
  host::a11y::TreeUpdate update;
  std::optional<A11yNodeId> focus_claim;
  std::optional<A11yNodeId> active_descendant_claim;
  std::optional<SharedString> title;
  Size<Pixels> viewport;
  float scale_factor = 1;
  uint64_t counter = 0;
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
};

// A window's accessibility tree, built whole in every frame's prepaint while an assistive
// tool listens: elements open and close nodes in tree order, say which node stands for which
// focusable element, and claim the focus. The frame's end repairs what is inconsistent, with
// a loud log line, and answers one complete update. Main thread only.
class A11yTreeBuilder {
 public:
  using ActionHandlers = std::vector<std::pair<A11yAction, A11yActionHandler>>;

  // `requested` is set while a tool uses the window; a disabled window never builds a tree.
  A11yTreeBuilder(std::shared_ptr<std::atomic<bool>> requested, bool disabled);
  A11yTreeBuilder(const A11yTreeBuilder&) = delete;
  A11yTreeBuilder& operator=(const A11yTreeBuilder&) = delete;
  ~A11yTreeBuilder();

  // At the start of every draw: carries the recording flags over and begins a tree when a
  // tool listens; answers whether the builder is active this frame. While it is not, no
  // other operation may run.
  bool start_draw();
  bool active_this_frame() const { return active_this_frame_; }
  const std::shared_ptr<std::atomic<bool>>& requested() const { return requested_; }
  bool is_requested() const { return !disabled_ && requested_->load(); }

  void begin_frame();
  // Opens a node under the current one; false (the node dropped, nothing to pop) when its id
  // was used already this frame.
  bool push_node(A11yNodeId id, A11yNode node);
  // Adds a node without children under the current one; false for a repeated id.
  bool add_leaf_node(A11yNodeId id, A11yNode node);
  void pop_node();
  void set_focusable(A11yNodeId id, FocusId focus);
  void set_focus(A11yNodeId id);
  void set_active_descendant(A11yNodeId id);
  void register_action_handler(A11yNodeId id, A11yAction action, A11yActionHandler handler);
  // The node's bounds in logical pixels, for its click point.
  void set_bounds(A11yNodeId id, Bounds<Pixels> bounds) { bounds_[id] = bounds; }
  // The focused element has no node: says so once while the focus stays on it.
  void note_focus_without_node(FocusId focus, const char* reason);
  // Closes every open node, repairs the tree and answers the frame's update.
  host::a11y::TreeUpdate finish_frame(Size<Pixels> viewport, float scale_factor);

  // ---- Reuse of content built in an earlier frame
  // The operations from `start` to `end` of this frame's recording with their nodes; none
  // when inactive or the range does not fit.
  std::optional<std::shared_ptr<const A11yRecording>> capture_recording(size_t start, size_t end) const;
  // Replays a recording moved by `offset` (logical pixels); answers whether it did not
  // reproduce its operations one for one.
  bool replay_recording(const A11yRecording& recording, Point<Pixels> offset, float scale_factor, FocusId focused);
  // Whether content the previous frame built may put its nodes back in this one: that frame
  // built a whole tree, faithfully.
  bool reuse_allowed() const { return active_this_frame_ && previous_recording_complete_; }
  // Replays the previous frame's operations [start, end) in place, with the nodes they
  // completed and the bounds of those they opened; answers whether they were not reproduced
  // one for one. Nothing while reuse is not allowed or the range does not fit.
  bool replay_previous(size_t start, size_t end, FocusId focused);
  // Moves the handlers that the range of the previous frame's registrations filed into this
  // frame.
  void carry_over_action_handlers(size_t start, size_t end);
  A11yCheckpoint checkpoint() const;
  void truncate_to(const A11yCheckpoint& checkpoint);

  // ---- The window's side
  void set_title(std::optional<SharedString> title) { title_ = std::move(title); }
  const std::optional<SharedString>& title() const { return title_; }
  // The open node on top of the stack, for an element that edits its own node; none when no
  // node is open.
  A11yNode* current_node() { return node_stack_.empty() ? nullptr : &node_stack_.back(); }
  void set_children_set_by_element(bool set) { children_set_by_element_ = set; }
  std::optional<FocusId> focus_for(A11yNodeId id) const;
  std::optional<Bounds<Pixels>> bounds_of(A11yNodeId id) const;
  // The node's handlers, taken out while they run; `put_back_action_handlers` returns them.
  ActionHandlers take_action_handlers(A11yNodeId id);
  void put_back_action_handlers(A11yNodeId id, ActionHandlers handlers);
  size_t recording_length() const { return recording_.size(); }
  const std::vector<A11yOp>& recording() const { return recording_; }
  const std::vector<A11yOp>& previous_recording() const { return previous_recording_; }
  bool previous_recording_complete() const { return previous_recording_complete_; }
  size_t action_log_length() const { return action_log_.size(); }
  const std::optional<A11yLastUpdate>& last_update() const { return last_update_; }

 private:
  struct ActionLogEntry {
    A11yNodeId id = 0;
    A11yAction action = A11yAction::click;
    uint32_t occurrence = 0;  // among the entries of the same node, in the previous frame
  };

  bool add_child(A11yNodeId id);
  void emit_top(bool record);
  bool open_below_top(A11yNodeId id) const;

  std::shared_ptr<std::atomic<bool>> requested_;
  bool disabled_;
  bool active_this_frame_ = false;
  bool recording_on_ = false;
  bool previous_recording_complete_ = false;
  bool recording_incomplete_ = false;
  bool children_set_by_element_ = false;
  std::optional<A11yNodeId> focus_claim_;
  std::optional<A11yNodeId> active_descendant_claim_;
  std::vector<std::pair<A11yNodeId, A11yNode>> emitted_;
  std::vector<A11yOp> recording_;
  std::vector<A11yOp> previous_recording_;
  std::vector<uint8_t> replay_pushed_;
  base::FxHashSet<A11yNodeId> seen_;
  std::vector<A11yNodeId> id_stack_;
  std::vector<A11yNode> node_stack_;
  base::FxHashMap<A11yNodeId, FocusId> focusable_;
  base::FxHashMap<A11yNodeId, Bounds<Pixels>> bounds_;
  base::FxHashMap<A11yNodeId, Bounds<Pixels>> previous_bounds_;
  std::vector<ActionLogEntry> action_log_;
  std::vector<ActionLogEntry> previous_action_log_;
  base::FxHashMap<A11yNodeId, ActionHandlers> action_handlers_;
  base::FxHashMap<A11yNodeId, std::vector<std::optional<A11yActionHandler>>> previous_action_handlers_;
  FocusId warned_focus_;
  std::optional<SharedString> title_;
  std::optional<A11yLastUpdate> last_update_;
};

// An element's hold on its own node while the node is on top of the builder's stack: to edit
// it, and to add leaf children. An element that reorders or replaces the children itself is
// noted when the hold ends, so that a replay keeps the list the element made.
class A11ySubtreeBuilder {
 public:
  explicit A11ySubtreeBuilder(A11yTreeBuilder& builder) : builder_(builder) {}
  A11ySubtreeBuilder(const A11ySubtreeBuilder&) = delete;
  A11ySubtreeBuilder& operator=(const A11ySubtreeBuilder&) = delete;
  ~A11ySubtreeBuilder();

  A11yNode& node();
  bool add_child(A11yNodeId id, A11yNode node);

 private:
  A11yTreeBuilder& builder_;
  std::optional<std::vector<A11yNodeId>> snapshot_;
};

}  // namespace brix

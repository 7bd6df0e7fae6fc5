/*
 * Builds one accessibility tree per drawn frame and turns it into an update for the platform.
 * `start_draw` decides whether the frame gets a tree and resets the state. Open nodes then live on
 * two parallel stacks, ids and contents, with the root at the bottom; a closed node moves to
 * `emitted_`, so children come out before their parents. Structural operations are also written to
 * `recording_`, which `finish_frame` hands on for replay in the next frame. `finish_frame` comes
 * last: it closes what is open, settles the focus and drops dangling child references.
 */
#include "framework/window/a11y_tree_builder.h"

#include <algorithm>
#include <chrono>

#include "base/log.h"
#include "base/panic.h"
#include "framework/window/a11y_log.h"

namespace brix {

A11yTreeBuilder::A11yTreeBuilder(std::shared_ptr<std::atomic<bool>> requested, bool disabled)
    : requested_(std::move(requested)), disabled_(disabled) {
  // Most trees are shallow: the stacks never grow past this in a frame.
  id_stack_.reserve(16);
  node_stack_.reserve(16);
}

A11yTreeBuilder::~A11yTreeBuilder() = default;

bool A11yTreeBuilder::start_draw() {
  // Reads the flags the last draw left, so it must come before the resets. A draw without a tree
  // leaves `recording_on_` false, and the draw after it cannot reuse anything.
  previous_recording_complete_ = recording_on_ && !recording_incomplete_;
  recording_incomplete_ = false;
  recording_on_ = false;
  active_this_frame_ = is_requested();
  if (active_this_frame_) begin_frame();
  return active_this_frame_;
}

void A11yTreeBuilder::begin_frame() {
  recording_on_ = true;
  recording_.clear();
  previous_bounds_ = std::exchange(bounds_, {});
  focusable_.clear();
  previous_action_log_.clear();
  base::FxHashMap<A11yNodeId, uint32_t> occurrences;
  for (const ActionLogEntry& entry : action_log_) {
    // Numbers the entries per node: registrations for nodes 5, 5, 7 get 0, 1, 0. The number is the
    // handler's position in `previous_action_handlers_` filled below.
    previous_action_log_.push_back({entry.id, entry.action, occurrences[entry.id]++});
  }
  action_log_.clear();
  previous_action_handlers_.clear();
  for (auto& [id, handlers] : action_handlers_) {
    std::vector<std::optional<A11yActionHandler>>& kept = previous_action_handlers_[id];
    for (auto& [action, handler] : handlers) kept.emplace_back(std::move(handler));
  }
  action_handlers_.clear();
  emitted_.clear();
  id_stack_.clear();
  node_stack_.clear();
  replay_pushed_.clear();
  seen_.clear();
  A11yNode root;
  root.role = host::a11y::Role::window;
  if (title_) root.name = std::string(title_->view());
  // The root skips `push_node`: it has no parent and is not recorded. Marking 0 as seen refuses
  // any element that comes with that id.
  seen_.insert(0);
  id_stack_.push_back(0);
  node_stack_.push_back(std::move(root));
  focus_claim_.reset();
  active_descendant_claim_.reset();
}

bool A11yTreeBuilder::add_child(A11yNodeId id) {
  // The insertion tests and claims the id in one step. On a repeat, callers return before touching
  // the stacks or the recording.
  if (!seen_.insert(id).second) return false;
  if (!node_stack_.empty()) node_stack_.back().children.push_back(id);
  return true;
}

bool A11yTreeBuilder::push_node(A11yNodeId id, A11yNode node) {
  if (!add_child(id)) return false;
  // Only the id is recorded, since the node can still change while it is open; its pop refers to
  // the finished content.
  if (recording_on_) recording_.push_back({A11yOp::kPush, 0, id, 0, 0});
  id_stack_.push_back(id);
  node_stack_.push_back(std::move(node));
  return true;
}

bool A11yTreeBuilder::add_leaf_node(A11yNodeId id, A11yNode node) {
  if (!add_child(id)) return false;
  // The index is read before the node is appended: with three nodes emitted, it records 3, which
  // is where the node lands.
  if (recording_on_) recording_.push_back({A11yOp::kLeaf, 0, emitted_.size(), 0, 0});
  emitted_.emplace_back(id, std::move(node));
  return true;
}

void A11yTreeBuilder::emit_top(bool record) {
  // The stacks normally have equal depth. If one is empty, the other still loses an entry, so the
  // closing loop in `finish_frame` ends.
  if (id_stack_.empty() || node_stack_.empty()) {
    if (!id_stack_.empty()) id_stack_.pop_back();
    if (!node_stack_.empty()) node_stack_.pop_back();
    return;
  }
  A11yNodeId id = id_stack_.back();
  id_stack_.pop_back();
  A11yNode node = std::move(node_stack_.back());
  node_stack_.pop_back();
  // Resets the flag with every closed node, so that it does not pass on to the parent.
  bool set_by_element = std::exchange(children_set_by_element_, false);
  if (record && recording_on_) recording_.push_back({A11yOp::kPop, uint8_t(set_by_element), emitted_.size(), 0, 0});
  emitted_.emplace_back(id, std::move(node));
}

void A11yTreeBuilder::pop_node() { emit_top(true); }

void A11yTreeBuilder::set_focusable(A11yNodeId id, FocusId focus) {
  if (recording_on_) recording_.push_back({A11yOp::kSetFocusable, 0, id, focus.index, focus.version});
  focusable_[id] = focus;
}

void A11yTreeBuilder::note_focus_without_node(FocusId focus, const char* reason) {
  // `set_focus` clears the remembered focus once it finds a node, so a later loss is reported
  // again.
  if (focus == warned_focus_) return;
  warned_focus_ = focus;
  LOG_INFO(kA11yLog,
           "a11y: focused element ({}) has no accessibility node ({}); assistive technology will announce the whole "
           "window instead. Give it both an `.id(...)` and a `.role(...)` to expose it.",
           a11y_focus_text(focus), reason);
}

void A11yTreeBuilder::set_focus(A11yNodeId id) {
  auto registered = focusable_.find(id);
  if (registered == focusable_.end()) {
    LOG_WARN(kA11yLog, "a11y: set_focus called for a node that was not registered with set_focusable ({})", id);
  }
  // A node has to be opened or added before it can claim the focus. A missing registration only
  // warns; it does not prevent the claim.
  if (id == 0 || seen_.contains(id)) {
    warned_focus_ = FocusId{};
    if (focus_claim_)
      LOG_WARN(kA11yLog, "a11y: set_focus called more than once in a single frame; using last-wins ({})", id);
    focus_claim_ = id;
    return;
  }
  if (registered != focusable_.end()) note_focus_without_node(registered->second, "it has an id but no role");
}

bool A11yTreeBuilder::open_below_top(A11yNodeId id) const {
  if (id_stack_.size() < 2) return false;
  // The search leaves out the top entry: with 0, 4, 9 open, 4 is found and 9 is not.
  return std::find(id_stack_.begin(), id_stack_.end() - 1, id) != id_stack_.end() - 1;
}

void A11yTreeBuilder::set_active_descendant(A11yNodeId id) {
  // Recorded before the checks, even if the claim is then refused: a replay repeats the checks
  // against its own frame's focus, and the operation counts still match.
  if (recording_on_) recording_.push_back({A11yOp::kSetActiveDescendant, 0, id, 0, 0});
  if (focus_claim_ && *focus_claim_ == id) {
    LOG_WARN(kA11yLog, "a11y: set_active_descendant called on the focused node ({})", id);
    return;
  }
  if (id != 0 && !seen_.contains(id)) return;
  // The active descendant lies inside the focused node's subtree.
  if (!focus_claim_ || !open_below_top(*focus_claim_)) return;
  if (active_descendant_claim_ && *active_descendant_claim_ != id) {
    LOG_WARN(kA11yLog, "a11y: multiple nodes claimed the active descendant this frame; using last-wins ({})", id);
  }
  active_descendant_claim_ = id;
}

void A11yTreeBuilder::register_action_handler(A11yNodeId id, A11yAction action, A11yActionHandler handler) {
  if (recording_on_) action_log_.push_back({id, action, 0});
  // Handlers are filed in the order of the log entries, which is what lets `begin_frame` pair them
  // by position.
  action_handlers_[id].emplace_back(action, std::move(handler));
}

host::a11y::TreeUpdate A11yTreeBuilder::finish_frame(Size<Pixels> viewport, float scale_factor) {
  // Happens before the leftover nodes are closed, so the kept recording holds only operations made
  // during the frame.
  std::swap(previous_recording_, recording_);
  recording_.clear();
  if (id_stack_.size() != 1) {
    LOG_ERROR(kA11yLog,
              "a11y: Stack imbalance at end of frame: expected 1 (root), got {}. Some elements may have pushed without "
              "popping.",
              id_stack_.size());
  }
  while (!id_stack_.empty() || !node_stack_.empty()) emit_top(false);

  // The focus falls back from the active descendant to the focus claim and then to the root.
  A11yNodeId focus = focus_claim_.value_or(0);
  if (active_descendant_claim_) {
    if (*active_descendant_claim_ == 0) {
      focus = 0;
    } else if (seen_.contains(*active_descendant_claim_)) {
      focus = *active_descendant_claim_;
    } else {
      LOG_WARN(kA11yLog, "active_descendant set to {}, which is not in the tree", *active_descendant_claim_);
    }
  }

  host::a11y::TreeUpdate update;
  update.nodes = std::exchange(emitted_, {});
  base::FxHashSet<A11yNodeId> present;
  for (const auto& [id, node] : update.nodes) present.insert(id);
  if (!present.contains(focus)) {
    LOG_ERROR(kA11yLog,
              "a11y: Focused node {} is not in the tree ({} nodes). Falling back to root. This is a bug in the a11y "
              "tree builder.",
              focus, update.nodes.size());
    focus = 0;
  }
  for (auto& [id, node] : update.nodes) {
    // An element can edit its node's child list freely, so the list may name ids that were never
    // added.
    size_t missing = static_cast<size_t>(
        std::count_if(node.children.begin(), node.children.end(), [&](A11yNodeId c) { return !present.contains(c); }));
    if (missing == 0) continue;
    LOG_ERROR(kA11yLog,
              "a11y: Node {} references {} children not present in the tree. Stripping invalid child references.", id,
              missing);
    std::erase_if(node.children, [&](A11yNodeId c) { return !present.contains(c); });
  }
  update.root = 0;
  update.focus = focus;

  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  uint64_t counter = last_update_ ? last_update_->counter + 1 : 1;
  // Keeps a copy of the update, because `replay_previous` takes its nodes from here in the next
  // frame.
  last_update_ = A11yLastUpdate{
      update,  focus_claim_,    active_descendant_claim_,
      title_,  viewport,        scale_factor,
      counter, seconds.count(), static_cast<uint32_t>((since_epoch - seconds) / std::chrono::nanoseconds(1))};
  return update;
}

std::optional<FocusId> A11yTreeBuilder::focus_for(A11yNodeId id) const {
  auto at = focusable_.find(id);
  if (at == focusable_.end()) return std::nullopt;
  return at->second;
}

std::optional<Bounds<Pixels>> A11yTreeBuilder::bounds_of(A11yNodeId id) const {
  auto at = bounds_.find(id);
  if (at == bounds_.end()) return std::nullopt;
  return at->second;
}

A11yTreeBuilder::ActionHandlers A11yTreeBuilder::take_action_handlers(A11yNodeId id) {
  auto at = action_handlers_.find(id);
  if (at == action_handlers_.end()) return {};
  ActionHandlers taken = std::move(at->second);
  action_handlers_.erase(at);
  return taken;
}

void A11yTreeBuilder::put_back_action_handlers(A11yNodeId id, ActionHandlers handlers) {
  // A list a handler filed for the node meanwhile gives way to the one put back.
  if (handlers.empty()) return;
  action_handlers_[id] = std::move(handlers);
}

A11yNode& A11ySubtreeBuilder::node() {
  A11yNode* current = builder_.current_node();
  if (!current) base::fatal("A11ySubtreeBuilder exists only while its element's node is on the stack");
  // Taken on the first access, before the caller can edit the list through the returned reference.
  if (!snapshot_) snapshot_ = current->children;
  return *current;
}

bool A11ySubtreeBuilder::add_child(A11yNodeId id, A11yNode child) {
  bool added = builder_.add_leaf_node(id, std::move(child));
  // Mirrors the regular addition, so that only the element's own edits make the lists differ.
  // Without a snapshot nothing is needed: a later one includes the child.
  if (added && snapshot_) snapshot_->push_back(id);
  return added;
}

A11ySubtreeBuilder::~A11ySubtreeBuilder() {
  if (!snapshot_) return;
  A11yNode* current = builder_.current_node();
  // Turning children 3, 4 into 4, 3 sets the flag; an untouched list clears it. The hold must end
  // before the node is popped, as the pop reads the flag.
  builder_.set_children_set_by_element(current && current->children != *snapshot_);
}

}  // namespace brix

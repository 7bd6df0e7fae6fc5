// Reuse of accessibility content built in an earlier frame: recordings of subtrees replayed
// at a new offset, action handlers carried over, and the roll-back of speculative measuring.
#include <cmath>
#include <span>

#include "framework/window/a11y_tree_builder.h"

namespace brix {
namespace {

// A node's bounds are device pixels: the logical offset is scaled.
A11yNode moved_node(A11yNode node, double dx, double dy) {
  // The node is a copy, so the recording it came from stays unchanged and can be replayed again at
  // another offset.
  if (node.bounds && (dx != 0 || dy != 0)) {
    node.bounds->x0 += dx;
    node.bounds->x1 += dx;
    node.bounds->y0 += dy;
    node.bounds->y1 += dy;
  }
  return node;
}

// The operations [start, end) of a frame's recording, made self-contained: the nodes they
// complete copied out of the frame's emitted list, the bounds of the nodes they open with
// them. None when an operation names a node the list does not hold.
std::optional<std::shared_ptr<const A11yRecording>> make_recording(
    std::span<const A11yOp> ops, const std::vector<std::pair<A11yNodeId, A11yNode>>& nodes,
    const base::FxHashMap<A11yNodeId, Bounds<Pixels>>& bounds) {
  auto made = std::make_shared<A11yRecording>();
  for (A11yOp op : ops) {
    switch (op.kind) {
      case A11yOp::kPush:
        // A push holds a node id, not an index. A node that never had bounds set simply gets no
        // entry.
        if (auto b = bounds.find(op.value); b != bounds.end()) made->bounds.emplace_back(b->first, b->second);
        break;
      case A11yOp::kLeaf:
      case A11yOp::kPop: {
        // The whole recording is refused, because a leaf or pop without its node could not be put
        // back.
        if (op.value >= nodes.size()) return std::nullopt;
        const auto& node = nodes[op.value];
        if (op.kind == A11yOp::kLeaf && node.second.bounds) made->leaf_has_bounds = true;
        // Indices into the frame's list become indices into the recording's own: if the range
        // completes nodes 7 and 8, its operations now say 0 and 1. `op` is a copy, so the frame's
        // recording keeps 7 and 8.
        op.value = made->nodes.size();
        made->nodes.push_back(node);
        break;
      }
      default:
        break;
    }
    made->ops.push_back(op);
  }
  return std::shared_ptr<const A11yRecording>(std::move(made));
}

}  // namespace

std::optional<std::shared_ptr<const A11yRecording>> A11yTreeBuilder::capture_recording(size_t start, size_t end) const {
  // Testing `end < start` first keeps the subtraction below from wrapping around. The call belongs
  // before `finish_frame`, which empties both `recording_` and `emitted_`.
  if (!active_this_frame_ || end < start || end > recording_.size()) return std::nullopt;
  return make_recording(std::span(recording_).subspan(start, end - start), emitted_, bounds_);
}

bool A11yTreeBuilder::replay_previous(size_t start, size_t end, FocusId focused) {
  if (!active_this_frame_ || !previous_recording_complete_ || !last_update_) return false;
  if (start > end || end > previous_recording_.size()) return false;
  // The old indices still fit `update.nodes`: `finish_frame` moves the emitted list there in order
  // and strips child references, but removes no node.
  std::optional<std::shared_ptr<const A11yRecording>> recording = make_recording(
      std::span(previous_recording_).subspan(start, end - start), last_update_->update.nodes, previous_bounds_);
  if (!recording) {
    // Nothing was put back, so this frame's recording lacks the content; the mark stops the next
    // frame from reusing it.
    recording_incomplete_ = true;
    return true;
  }
  // In place: the offset is zero, so the scale does not matter.
  return replay_recording(**recording, {}, 1, focused);
}

bool A11yTreeBuilder::replay_recording(const A11yRecording& recording, Point<Pixels> offset, float scale_factor,
                                       FocusId focused) {
  if (!active_this_frame_) return false;
  // Nodes are in device pixels while `bounds_` is logical: at scale 2, an offset of 10 moves a
  // node by 20 but its `bounds_` entry by 10.
  const double dx = double(offset.x.value) * scale_factor;
  const double dy = double(offset.y.value) * scale_factor;
  const size_t before = recording_.size();
  for (const A11yOp& op : recording.ops) {
    switch (op.kind) {
      case A11yOp::kPush: {
        // Opens an empty node; the recorded content arrives with the matching pop. Going through
        // the ordinary operations also records them anew, so the following frame can reuse this
        // content in turn.
        bool opened = push_node(op.value, A11yNode{});
        // One entry per push, refused ones included. The pop of a refused push must be skipped, or
        // it would close the parent instead.
        replay_pushed_.push_back(opened ? 1 : 0);
        if (!opened) break;
        for (const auto& [id, b] : recording.bounds) {
          if (id != op.value) continue;
          bounds_[id] = {{b.origin.x + offset.x, b.origin.y + offset.y}, b.size};
          break;
        }
        break;
      }
      case A11yOp::kLeaf:
        if (op.value < recording.nodes.size()) {
          const auto& [id, node] = recording.nodes[op.value];
          add_leaf_node(id, moved_node(node, dx, dy));
        }
        break;
      case A11yOp::kPop: {
        if (replay_pushed_.empty()) break;
        uint8_t pushed = replay_pushed_.back();
        replay_pushed_.pop_back();
        if (pushed != 1) break;
        A11yNode node =
            op.value < recording.nodes.size() ? moved_node(recording.nodes[op.value].second, dx, dy) : A11yNode{};
        if (!node_stack_.empty()) {
          // The children met live in this replay stand, unless the element set its own.
          std::vector<A11yNodeId>& live = node_stack_.back().children;
          // The recorded list may name a child that was refused this time as a repeated id, so the
          // list collected since the push is preferred. It has to be moved out before the next
          // line overwrites its node.
          if (!op.flag && live != node.children) node.children = std::move(live);
          node_stack_.back() = std::move(node);
        }
        // Set right before `pop_node`, which consumes the flag and writes it into the new pop
        // operation.
        children_set_by_element_ = op.flag != 0;
        pop_node();
        break;
      }
      case A11yOp::kSetFocusable: {
        FocusId focus{op.low, op.high};
        set_focusable(op.value, focus);
        // Recordings hold no focus claim, as the focus may have moved since; it is claimed here
        // for the element that has it now.
        if (focus == focused) set_focus(op.value);
        break;
      }
      case A11yOp::kSetActiveDescendant:
        set_active_descendant(op.value);
        break;
      default:
        break;
    }
  }
  // Refused nodes record nothing: if one push of ten operations is refused, its pop is skipped too
  // and only eight are added.
  bool unfaithful = recording_.size() - before != recording.ops.size();
  if (unfaithful) recording_incomplete_ = true;
  return unfaithful;
}

void A11yTreeBuilder::carry_over_action_handlers(size_t start, size_t end) {
  if (start >= end || end > previous_action_log_.size()) return;
  for (size_t i = start; i < end; ++i) {
    const ActionLogEntry& entry = previous_action_log_[i];
    std::optional<A11yActionHandler> handler;
    if (auto kept = previous_action_handlers_.find(entry.id); kept != previous_action_handlers_.end()) {
      // The slot is emptied but kept, so the positions of the node's other handlers still match
      // their `occurrence`. A second carry-over of the same entry finds no handler.
      if (entry.occurrence < kept->second.size()) handler = std::exchange(kept->second[entry.occurrence], std::nullopt);
    }
    action_log_.push_back({entry.id, entry.action, 0});
    if (handler) action_handlers_[entry.id].emplace_back(entry.action, std::move(*handler));
  }
}

A11yCheckpoint A11yTreeBuilder::checkpoint() const {
  // Apart from the two claims these are only lengths, so a checkpoint is meaningful only within
  // the frame that took it.
  return {focus_claim_,
          active_descendant_claim_,
          id_stack_.size(),
          emitted_.size(),
          node_stack_.empty() ? 0 : node_stack_.back().children.size(),
          recording_.size()};
}

void A11yTreeBuilder::truncate_to(const A11yCheckpoint& c) {
  size_t depth = std::min(id_stack_.size(), c.depth);
  // Ids of nodes opened since the checkpoint are released, or the real build would be refused them
  // as repeats. The loop must run before the stack is cut.
  for (size_t i = depth; i < id_stack_.size(); ++i) seen_.erase(id_stack_[i]);
  id_stack_.resize(depth);
  if (node_stack_.size() > depth)
    node_stack_.erase(node_stack_.begin() + static_cast<ptrdiff_t>(depth), node_stack_.end());
  if (emitted_.size() > c.emitted) {
    // Nodes already completed have left the stack, so their ids are released from here.
    for (size_t i = c.emitted; i < emitted_.size(); ++i) seen_.erase(emitted_[i].first);
    emitted_.erase(emitted_.begin() + static_cast<ptrdiff_t>(c.emitted), emitted_.end());
  }
  // With the stacks cut back, the top is the node that was open at the checkpoint, and the child
  // count taken then applies to it.
  if (!node_stack_.empty() && node_stack_.back().children.size() > c.children)
    node_stack_.back().children.resize(c.children);
  focus_claim_ = c.focus_claim;
  active_descendant_claim_ = c.active_descendant_claim;
  if (recording_.size() > c.recording) recording_.resize(c.recording);
}

}  // namespace brix

#include "host/a11y/adapter.h"

#include <unordered_set>
#include <utility>

namespace host::a11y {
namespace {

// Every node the root leads to. A child naming a node the tree does not hold leads nowhere, and
// a node reached twice is visited once.
std::unordered_set<NodeId> reachable_from(NodeId root, const std::unordered_map<NodeId, Node>& nodes) {
  std::unordered_set<NodeId> reached;
  std::vector<NodeId> pending{root};
  while (!pending.empty()) {
    NodeId id = pending.back();
    pending.pop_back();
    auto at = nodes.find(id);
    if (at == nodes.end() || !reached.insert(id).second) continue;
    pending.insert(pending.end(), at->second.children.begin(), at->second.children.end());
  }
  return reached;
}

}  // namespace

void QueuedEvents::raise() && {
  if (!sink_) return;
  for (const Event& event : events_) sink_(event);
}

Adapter::Adapter(uint64_t window, bool window_focused, std::shared_ptr<ToolCallbacks> callbacks)
    : window_(window), window_focused_(window_focused), callbacks_(std::move(callbacks)) {}

Adapter::~Adapter() = default;

TreeView Adapter::view() const { return TreeView{root_, focus_, window_focused_, &nodes_}; }

void Adapter::apply(TreeUpdate update, std::vector<Event>* events) {
  std::vector<NodeId> changed;
  for (auto& [id, node] : update.nodes) {
    auto [at, inserted] = nodes_.try_emplace(id, node);
    if (!inserted) {
      if (at->second == node) continue;
      at->second = std::move(node);
    }
    changed.push_back(id);
  }
  if (update.root) root_ = *update.root;
  // Nodes the root no longer leads to are gone: keeping them would let the tree grow with every
  // update and let tools act on what the window no longer shows.
  std::unordered_set<NodeId> reached = reachable_from(root_, nodes_);
  std::vector<NodeId> gone;
  std::erase_if(nodes_, [&](const auto& entry) {
    if (reached.contains(entry.first)) return false;
    gone.push_back(entry.first);
    return true;
  });
  std::vector<std::pair<NodeId, std::vector<Action>>> offered;
  for (NodeId id : changed) {
    if (reached.contains(id)) offered.emplace_back(id, nodes_.at(id).actions);
  }
  callbacks_->publish_actions(activation_, std::move(offered), gone);
  // A focus on a node outside the tree is ignored; when the focused node itself is gone, the
  // focus falls back to the window's root.
  NodeId focus = reached.contains(update.focus) ? update.focus : reached.contains(focus_) ? focus_ : root_;
  bool moved = focus != focus_;
  focus_ = focus;
  if (!events) return;
  for (NodeId id : changed)
    if (reached.contains(id)) events->push_back({Event::Kind::node_changed, id});
  if (moved && window_focused_) events->push_back({Event::Kind::focus_changed, focus_});
}

void Adapter::follow_activations() {
  ToolCallbacks::Activation now = callbacks_->take_activation();
  if (now.count == activation_ && now.active == active_) return;
  activation_ = now.count;
  active_ = false;
  nodes_.clear();
  root_ = 0;
  focus_ = 0;
  if (!now.active || !now.first_tree) return;
  apply(std::move(*now.first_tree), nullptr);
  active_ = true;
}

std::optional<QueuedEvents> Adapter::update_if_active(TreeUpdate update) {
  follow_activations();
  if (!active_) return std::nullopt;
  std::vector<Event> events;
  apply(std::move(update), &events);
  return queue(std::move(events));
}

std::optional<QueuedEvents> Adapter::update_window_focus_state(bool focused) {
  follow_activations();
  bool changed = focused != window_focused_;
  window_focused_ = focused;
  if (!active_ || !changed || !focused) return std::nullopt;
  return queue({{Event::Kind::focus_changed, focus_}});
}

std::optional<TreeView> Adapter::handle_root_request() {
  follow_activations();
  if (!active_) return std::nullopt;
  return view();
}

}  // namespace host::a11y

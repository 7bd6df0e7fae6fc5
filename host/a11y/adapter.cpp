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

Adapter::Adapter(uint64_t window, bool window_focused, std::shared_ptr<ActivationHandler> activation,
                 std::unique_ptr<ActionHandler> action)
    : window_(window), window_focused_(window_focused), activation_(std::move(activation)), action_(std::move(action)) {}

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
  std::erase_if(nodes_, [&](const auto& entry) { return !reached.contains(entry.first); });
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

std::optional<QueuedEvents> Adapter::update_if_active(TreeUpdate update) {
  if (!active_) return std::nullopt;
  std::vector<Event> events;
  apply(std::move(update), &events);
  return queue(std::move(events));
}

std::optional<QueuedEvents> Adapter::update_window_focus_state(bool focused) {
  bool changed = focused != window_focused_;
  window_focused_ = focused;
  if (!active_ || !changed || !focused) return std::nullopt;
  return queue({{Event::Kind::focus_changed, focus_}});
}

std::optional<TreeView> Adapter::handle_root_request() {
  if (!active_) {
    std::optional<TreeUpdate> initial = activation_->request_initial_tree();
    if (!initial || !initial->root) return std::nullopt;
    apply(std::move(*initial), nullptr);
    active_ = true;
  }
  return view();
}

std::shared_ptr<ActionHandler> Adapter::handler_for(const ActionRequest& request) const {
  if (!active_ || !nodes_.contains(request.target)) return nullptr;
  return action_;
}

bool Adapter::do_action(const ActionRequest& request) {
  std::shared_ptr<ActionHandler> handler = handler_for(request);
  if (!handler) return false;
  handler->do_action(request);
  return true;
}

}  // namespace host::a11y

#include "host/a11y/adapter.h"

#include <algorithm>
#include <utility>

namespace host::a11y {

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
  for (auto& [id, node] : update.nodes) {
    auto [at, inserted] = nodes_.try_emplace(id, node);
    if (!inserted) {
      if (at->second == node) continue;
      at->second = std::move(node);
    }
    if (events) events->push_back({Event::Kind::node_changed, id});
  }
  if (update.root) root_ = *update.root;
  bool moved = update.focus != focus_;
  focus_ = update.focus;
  if (events && moved && window_focused_) events->push_back({Event::Kind::focus_changed, focus_});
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

bool Adapter::do_action(const ActionRequest& request) {
  if (!active_ || !nodes_.contains(request.target)) return false;
  action_->do_action(request);
  return true;
}

}  // namespace host::a11y

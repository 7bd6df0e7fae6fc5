#include "host/a11y/tool_callbacks.h"

#include <algorithm>

namespace host::a11y {

ToolCallbacks::ToolCallbacks(std::shared_ptr<ActivationHandler> activation, std::shared_ptr<ActionHandler> action,
                             base::UniqueFunction<void()> deactivation)
    : activation_(std::move(activation)), action_(std::move(action)), deactivation_(std::move(deactivation)) {}

bool ToolCallbacks::activate() {
  {
    std::lock_guard lock(mutex_);
    if (active_) return true;
  }
  // Asked without the lock: the handler may reach the window, which reaches back here.
  std::optional<TreeUpdate> tree = activation_->request_initial_tree();
  if (!tree || !tree->root) return false;
  std::lock_guard lock(mutex_);
  active_ = true;
  ++activations_;
  first_tree_ = std::move(tree);
  actions_.clear();
  return true;
}

void ToolCallbacks::deactivate() {
  {
    std::lock_guard lock(mutex_);
    if (!active_) return;
    active_ = false;
    first_tree_.reset();
    actions_.clear();
  }
  if (deactivation_) deactivation_();
}

std::optional<std::vector<Action>> ToolCallbacks::actions_of(NodeId node) const {
  std::lock_guard lock(mutex_);
  if (!active_) return std::nullopt;
  auto at = actions_.find(node);
  if (at == actions_.end()) return std::nullopt;
  return at->second;
}

bool ToolCallbacks::do_action(const ActionRequest& request) {
  std::optional<std::vector<Action>> offered = actions_of(request.target);
  if (!offered || std::find(offered->begin(), offered->end(), request.action) == offered->end()) return false;
  action_->do_action(request);
  return true;
}

ToolCallbacks::Activation ToolCallbacks::take_activation() {
  std::lock_guard lock(mutex_);
  return {activations_, active_, std::exchange(first_tree_, std::nullopt)};
}

void ToolCallbacks::publish_actions(uint64_t activation, std::vector<std::pair<NodeId, std::vector<Action>>> changed,
                                    const std::vector<NodeId>& gone) {
  std::lock_guard lock(mutex_);
  if (activation != activations_ || !active_) return;
  for (NodeId id : gone) actions_.erase(id);
  for (auto& [id, actions] : changed) actions_.insert_or_assign(id, std::move(actions));
}

}  // namespace host::a11y

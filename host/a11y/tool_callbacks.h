#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/unique_function.h"
#include "host/a11y/tree.h"

namespace host::a11y {

// Gives the window's first tree, when an assistive tool first reaches the window; none while
// the window has none to give yet.
class ActivationHandler {
 public:
  virtual ~ActivationHandler() = default;
  virtual std::optional<TreeUpdate> request_initial_tree() = 0;
};

class ActionHandler {
 public:
  virtual ~ActionHandler() = default;
  virtual void do_action(const ActionRequest& request) = 0;
};

// What assistive tools reach of one window on the accessibility bus's own thread, without
// waiting for the window's thread: the window's three callbacks (a tool began to use it, a
// tool asks a node to act, the tools went away) and the actions each node of the tree last
// published offers. The handlers must bear being called on that thread. The bus thread alone
// activates and deactivates; the window's adapter takes up each activation's first tree and
// publishes the actions. Every member may be called from any thread.
class ToolCallbacks {
 public:
  ToolCallbacks(std::shared_ptr<ActivationHandler> activation, std::shared_ptr<ActionHandler> action,
                base::UniqueFunction<void()> deactivation);
  ToolCallbacks(const ToolCallbacks&) = delete;
  ToolCallbacks& operator=(const ToolCallbacks&) = delete;

  // The bus thread: a tool reached the window. Unless already active, the activation handler
  // is asked for the first tree, kept for the adapter. Answers whether the window is active.
  bool activate();
  // The bus thread: the tools' bus went away. An active window forgets its tree and hears of
  // it through the deactivation handler.
  void deactivate();
  // A tool asks a node to act: passed to the action handler when the node offers the action.
  bool do_action(const ActionRequest& request);
  // What the node of the published tree offers; none for a node it does not hold.
  std::optional<std::vector<Action>> actions_of(NodeId node) const;

  // Where the window's adapter stands against the activations: counted, and the first tree
  // of the latest, which the first look takes.
  struct Activation {
    uint64_t count = 0;
    bool active = false;
    std::optional<TreeUpdate> first_tree;
  };
  Activation take_activation();
  // The adapter's tree changed under the activation it counted: nodes new or changed (with
  // what they offer) and nodes gone. Ignored once another activation came.
  void publish_actions(uint64_t activation, std::vector<std::pair<NodeId, std::vector<Action>>> changed,
                       const std::vector<NodeId>& gone);

 private:
  const std::shared_ptr<ActivationHandler> activation_;
  const std::shared_ptr<ActionHandler> action_;
  base::UniqueFunction<void()> deactivation_;  // called by the bus thread alone

  mutable std::mutex mutex_;
  uint64_t activations_ = 0;
  bool active_ = false;
  std::optional<TreeUpdate> first_tree_;
  std::unordered_map<NodeId, std::vector<Action>> actions_;
};

}  // namespace host::a11y

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/a11y/tree.h"

namespace host::a11y {

// Gives the window's first tree, when an assistive tool first asks for it; none while the
// window has none to give yet.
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

// What assistive tools are told after a change: the focus moved, or a node changed.
struct Event {
  enum class Kind : uint8_t { focus_changed, node_changed };
  Kind kind = Kind::node_changed;
  NodeId node = 0;
  friend bool operator==(const Event&, const Event&) = default;
};

// Events taken from the tree while it was borrowed, raised afterwards: raising may reach
// back into the window.
class QueuedEvents {
 public:
  QueuedEvents(std::vector<Event> events, std::function<void(const Event&)> sink)
      : events_(std::move(events)), sink_(std::move(sink)) {}
  const std::vector<Event>& events() const { return events_; }
  void raise() &&;

 private:
  std::vector<Event> events_;
  std::function<void(const Event&)> sink_;
};

// The window's tree as assistive tools read it.
struct TreeView {
  NodeId root = 0;
  NodeId focus = 0;
  bool window_focused = false;
  const std::unordered_map<NodeId, Node>* nodes = nullptr;
};

// One window's side of accessibility. The tree stays empty until an assistive tool first
// asks for the window's root; until then updates are dropped and nothing is raised.
class Adapter {
 public:
  Adapter(uint64_t window, bool window_focused, std::shared_ptr<ActivationHandler> activation,
          std::unique_ptr<ActionHandler> action);
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // The events to raise, only while a tool listens.
  std::optional<QueuedEvents> update_if_active(TreeUpdate update);
  // The window gained or lost the keyboard focus.
  std::optional<QueuedEvents> update_window_focus_state(bool focused);
  // A tool asks for the window's root: the first ask takes the initial tree from the
  // activation handler. Answers the tree to publish, none while there is none.
  std::optional<TreeView> handle_root_request();
  // A tool asks a node to act: passed to the action handler when the node exists.
  bool do_action(const ActionRequest& request);
  // The handler that acts on the request when its node exists, else none. Lets a caller that
  // holds the adapter borrowed let go of it first: the handler may reach back into the window.
  std::shared_ptr<ActionHandler> handler_for(const ActionRequest& request) const;

  // Where raised events go (the bus once published); none drops them.
  void set_event_sink(std::function<void(const Event&)> sink) { sink_ = std::move(sink); }
  uint64_t window() const { return window_; }
  bool is_active() const { return active_; }

 private:
  TreeView view() const;
  void apply(TreeUpdate update, std::vector<Event>* events);
  QueuedEvents queue(std::vector<Event> events) const { return QueuedEvents(std::move(events), sink_); }

  uint64_t window_;
  bool window_focused_;
  std::shared_ptr<ActivationHandler> activation_;
  std::shared_ptr<ActionHandler> action_;
  std::function<void(const Event&)> sink_;
  bool active_ = false;
  std::unordered_map<NodeId, Node> nodes_;
  NodeId root_ = 0;
  NodeId focus_ = 0;
};

}  // namespace host::a11y

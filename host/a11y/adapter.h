#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "host/a11y/tool_callbacks.h"
#include "host/a11y/tree.h"

namespace host::a11y {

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

// One window's side of accessibility, on the window's thread. The tree stays empty until an
// assistive tool reaches the window (its callbacks' activation, on the bus thread); until
// then, and again once the tools went away, updates are dropped and nothing is raised.
class Adapter {
 public:
  Adapter(uint64_t window, bool window_focused, std::shared_ptr<ToolCallbacks> callbacks);
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // The events to raise, only while a tool listens.
  std::optional<QueuedEvents> update_if_active(TreeUpdate update);
  // The window gained or lost the keyboard focus.
  std::optional<QueuedEvents> update_window_focus_state(bool focused);
  // A tool asks for the window's root: answers the tree to publish, the first tree of the
  // latest activation once it came; none while the window is not active.
  std::optional<TreeView> handle_root_request();

  // Where raised events go (the bus once published); none drops them.
  void set_event_sink(std::function<void(const Event&)> sink) { sink_ = std::move(sink); }
  uint64_t window() const { return window_; }
  bool is_active() {
    follow_activations();
    return active_;
  }
  // What the bus thread calls of the window.
  const std::shared_ptr<ToolCallbacks>& callbacks() const { return callbacks_; }

 private:
  // Takes up an activation that came since the last look (its first tree), or forgets the
  // tree of one that ended.
  void follow_activations();
  TreeView view() const;
  void apply(TreeUpdate update, std::vector<Event>* events);
  QueuedEvents queue(std::vector<Event> events) const { return QueuedEvents(std::move(events), sink_); }

  uint64_t window_;
  bool window_focused_;
  std::shared_ptr<ToolCallbacks> callbacks_;
  std::function<void(const Event&)> sink_;
  bool active_ = false;
  uint64_t activation_ = 0;  // the activations counted when last looked
  std::unordered_map<NodeId, Node> nodes_;
  NodeId root_ = 0;
  NodeId focus_ = 0;
};

}  // namespace host::a11y

#include "host/a11y/atspi/tool_signals.h"

#include <gio/gio.h>

#include <algorithm>

#include "host/a11y/atspi/names.h"

namespace host::a11y::atspi {
namespace {

constexpr const char* kObjectEvents = "org.a11y.atspi.Event.Object";
constexpr const char* kFocusEvents = "org.a11y.atspi.Event.Focus";

bool holds(const std::vector<NodeId>& list, NodeId id) { return std::find(list.begin(), list.end(), id) != list.end(); }

}  // namespace

GVariant* ToolSignal::body() const {
  GVariant* any = std::visit(
      [](const auto& value) -> GVariant* {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, int32_t>) {
          return g_variant_new_int32(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return g_variant_new_string(value.c_str());
        } else {
          return g_variant_new("(so)", value.first.c_str(), value.second.c_str());
        }
      },
      data);
  return g_variant_new("(siiv@a{sv})", kind.c_str(), detail1, 0, any,
                       g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
}

TreeAsTold::Told TreeAsTold::told(const Node& node, const TreeView& view) {
  Told out{node.name, {}};
  for (NodeId child : node.children) {
    if (view.nodes->contains(child)) out.children.push_back(child);
  }
  return out;
}

TreeAsTold TreeAsTold::of(const TreeView& view) {
  TreeAsTold tree;
  for (const auto& [id, node] : *view.nodes) tree.nodes_.emplace(id, told(node, view));
  tree.focus_ = view.focus;
  return tree;
}

std::vector<ToolSignal> TreeAsTold::signals_for(const Event& event, const TreeView& view,
                                                const std::string& bus_name, uint64_t window) {
  switch (event.kind) {
    case Event::Kind::focus_changed:
      return focus_moved(event.node, view, window);
    case Event::Kind::node_changed:
      return node_changed(event.node, view, bus_name, window);
  }
  return {};
}

std::vector<ToolSignal> TreeAsTold::focus_moved(NodeId node, const TreeView& view, uint64_t window) {
  std::vector<ToolSignal> out;
  if (focus_ != node && view.nodes->contains(focus_)) {
    out.push_back({node_path(window, focus_), kObjectEvents, "StateChanged", "focused", 0, 0});
  }
  std::string path = node_path(window, node);
  out.push_back({path, kObjectEvents, "StateChanged", "focused", 1, 0});
  out.push_back({path, kFocusEvents, "Focus", "", 0, 0});
  focus_ = node;
  return out;
}

std::vector<ToolSignal> TreeAsTold::node_changed(NodeId id, const TreeView& view, const std::string& bus_name,
                                                 uint64_t window) {
  auto now = view.nodes->find(id);
  if (now == view.nodes->end()) return {};
  Told current = told(now->second, view);
  auto [before, added] = nodes_.try_emplace(id, current);
  // A new node is told of by its parent's change.
  if (added) return {};
  std::vector<ToolSignal> out;
  std::string path = node_path(window, id);
  if (before->second.name != current.name) {
    out.push_back({path, kObjectEvents, "PropertyChange", "accessible-name", 0, current.name});
  }
  auto reference = [&](NodeId child) { return ToolSignal::ObjectReference{bus_name, node_path(window, child)}; };
  const std::vector<NodeId>& old_children = before->second.children;
  bool removed = false;
  for (size_t i = 0; i < old_children.size(); ++i) {
    if (holds(current.children, old_children[i])) continue;
    out.push_back({path, kObjectEvents, "ChildrenChanged", "remove", static_cast<int32_t>(i), reference(old_children[i])});
    removed = true;
  }
  for (size_t i = 0; i < current.children.size(); ++i) {
    if (holds(old_children, current.children[i])) continue;
    out.push_back({path, kObjectEvents, "ChildrenChanged", "add", static_cast<int32_t>(i), reference(current.children[i])});
  }
  before->second = std::move(current);
  if (removed) std::erase_if(nodes_, [&](const auto& entry) { return !view.nodes->contains(entry.first); });
  return out;
}

}  // namespace host::a11y::atspi

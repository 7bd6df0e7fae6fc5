#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::a11y {

// A node's identity, stable from one update to the next.
using NodeId = uint64_t;

// What a node is, as assistive tools announce it.
enum class Role : uint8_t { unknown, window, group, button, check_box, label, text_input, list, list_item, image };

// What an assistive tool may ask a node to do.
enum class Action : uint8_t { click, focus };

// Device pixels, from the window's drawable area: (x0, y0) to (x1, y1).
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Node {
  Role role = Role::unknown;
  std::string name;
  std::optional<Rect> bounds;
  std::vector<NodeId> children;
  std::vector<Action> actions;
  friend bool operator==(const Node&, const Node&) = default;
};

// Nodes that are new or changed since the last update. The first update of a tree names its
// root; later ones may leave it out, keeping the root they had. After an update the tree holds
// only what its root leads to: a node left without a parent is gone, and naming it again
// later takes its data again.
struct TreeUpdate {
  std::vector<std::pair<NodeId, Node>> nodes;
  std::optional<NodeId> root;
  NodeId focus = 0;
};

// An assistive tool's request, for the window's action handler.
struct ActionRequest {
  Action action = Action::click;
  NodeId target = 0;
  friend bool operator==(const ActionRequest&, const ActionRequest&) = default;
};

}  // namespace host::a11y

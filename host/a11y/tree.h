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
// A generic container is a box that only groups: it is never exposed as a node of its own.
enum class Role : uint8_t {
  unknown,
  window,
  group,
  button,
  check_box,
  label,
  text_input,
  list,
  list_item,
  image,
  generic_container,
  combo_box
};

// What an assistive tool may ask a node to do.
enum class Action : uint8_t { click, focus, blur };

// Device pixels, from the window's drawable area: (x0, y0) to (x1, y1).
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Orientation : uint8_t { horizontal, vertical };
enum class Toggled : uint8_t { off, on, mixed };

// What an element declares of itself besides its role and name; unset ones say nothing.
struct Properties {
  std::optional<double> numeric_value, min_numeric_value, max_numeric_value, numeric_value_step;
  std::optional<uint64_t> level, position_in_set, size_of_set;
  std::optional<uint64_t> row_index, column_index, row_count, column_count;
  std::optional<std::string> author_id, description, keyboard_shortcut, value, placeholder;
  std::optional<bool> selected, expanded;
  std::optional<Orientation> orientation;
  std::optional<Toggled> toggled;
  friend bool operator==(const Properties&, const Properties&) = default;
};

struct Node {
  Role role = Role::unknown;
  std::string name;  // the label
  std::optional<Rect> bounds;
  std::vector<NodeId> children;
  std::vector<Action> actions;
  Properties properties{};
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

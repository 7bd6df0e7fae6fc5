#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/a11y/tree.h"

// How the tree's values are spelt on the accessibility bus.
namespace host::a11y::atspi {

inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";
inline constexpr const char* kObjectsPath = "/org/a11y/atspi/accessible";

// What an object path names: the application, or one node of one window.
struct PathTarget {
  bool application = false;
  uint64_t window = 0;
  NodeId node = 0;
};
std::string node_path(uint64_t window, NodeId node);
// The part of a path below kObjectsPath ("root", or a node's); none for anything else.
std::optional<PathTarget> parse_node_name(const char* name);

inline constexpr uint32_t kApplicationRole = 75;
uint32_t role_number(Role role);
const char* role_name(Role role);
inline constexpr const char* kApplicationRoleName = "application";

const char* action_name(Action action);

// State bits, as numbered on the bus.
enum class State : uint32_t {
  active = 1,
  checked = 4,
  collapsed = 5,
  enabled = 8,
  expandable = 9,
  expanded = 10,
  focusable = 11,
  focused = 12,
  horizontal = 14,
  selectable = 22,
  selected = 23,
  sensitive = 24,
  showing = 25,
  vertical = 29,
  visible = 30,
  indeterminate = 32,
  checkable = 41,
};

}  // namespace host::a11y::atspi

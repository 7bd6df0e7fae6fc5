/*
 * Translates the tree's values into their spelling on the accessibility bus, and object names
 * back. node_path and parse_node_name are two ends of one format and must change together; so must
 * role_number and role_name, which describe the same role to a tool.
 */
#include "host/a11y/atspi/names.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

namespace host::a11y::atspi {

std::string node_path(uint64_t window, NodeId node) { return fmt::format("{}/{}_{}", kObjectsPath, window, node); }

// Accepts root, or two decimal numbers split at the first underscore: 3_42 gives window 3 and node
// 42. name must not be null.
std::optional<PathTarget> parse_node_name(const char* name) {
  std::string_view text(name);
  if (text == "root") return PathTarget{.application = true};
  size_t split = text.find('_');
  if (split == std::string_view::npos) return std::nullopt;
  PathTarget target;
  auto read = [](std::string_view digits, uint64_t& out) {
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // The whole piece must be a number that fits 64 bits. In 3_42_5 the second piece is 42_5,
    // where from_chars stops at the underscore, short of the end, so the name is refused.
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  };
  if (!read(text.substr(0, split), target.window) || !read(text.substr(split + 1), target.node)) return std::nullopt;
  return target;
}

uint32_t role_number(Role role) {
  switch (role) {
    case Role::unknown:
      return 67;
    case Role::window:
      return 23;  // frame: a top-level window of the application
    case Role::group:
      return 39;  // panel
    case Role::button:
      return 43;  // push button
    case Role::check_box:
      return 7;
    case Role::label:
      return 29;
    case Role::text_input:
      return 79;  // entry
    case Role::list:
      return 31;
    case Role::list_item:
      return 32;
    case Role::image:
      return 27;
    case Role::generic_container:
      return 39;
    case Role::combo_box:
      return 11;
  }
  // Reached for a value outside the cases above. With no default label, the compiler can warn when
  // a new role lacks a case.
  return 67;
}

const char* role_name(Role role) {
  switch (role) {
    case Role::unknown:
      return "unknown";
    case Role::window:
      return "frame";
    case Role::group:
      return "panel";
    case Role::button:
      return "push button";
    case Role::check_box:
      return "check box";
    case Role::label:
      return "label";
    case Role::text_input:
      return "entry";
    case Role::list:
      return "list";
    case Role::list_item:
      return "list item";
    case Role::image:
      return "image";
    case Role::generic_container:
      return "panel";
    case Role::combo_box:
      return "combo box";
  }
  return "unknown";
}

const char* action_name(Action action) {
  switch (action) {
    case Action::click:
      return "click";
    case Action::focus:
      return "focus";
    case Action::blur:
      return "blur";
  }
  return "";
}

}  // namespace host::a11y::atspi

#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/keymap/action.h"

namespace brix {

// An item of a menu the platform shows for the application, such as its dock menu.
struct MenuAction {
  std::string name;
  std::unique_ptr<Action> action;
};
struct MenuSeparator {};
struct MenuSubmenu {
  std::string name;
};
using MenuItem = std::variant<MenuAction, MenuSeparator, MenuSubmenu>;

// A recently used set of folders, offered again in the application's jump list.
struct JumpListEntry {
  std::vector<std::filesystem::path> paths;
  // The same paths in the same order, compared as paths.
  friend bool operator==(const JumpListEntry&, const JumpListEntry&) = default;
};

}  // namespace brix

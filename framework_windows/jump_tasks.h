#pragma once

#include <memory>
#include <string>
#include <variant>

#include "base/result.h"
#include "framework/keymap/action.h"

namespace brix_windows {

// An item of the application's dock menu.
struct DockMenuAction {
  std::string name;
  std::unique_ptr<brix::Action> action;
};
struct DockMenuSeparator {};
struct DockMenuSubmenu {
  std::string name;
};
using DockMenuItem = std::variant<DockMenuAction, DockMenuSeparator, DockMenuSubmenu>;

// A task of the taskbar's jump list.
struct JumpTask {
  std::string title;
  std::string description;
  std::unique_ptr<brix::Action> action;
};

inline constexpr const char* kOnlyActionsInDockMenu = "Only `MenuItem::Action` is supported for dock menu on Windows.";

// An action item becomes a task titled by its name, described by its name too except that
// "New Window" is described as "Opens a new window"; any other item is refused.
base::Result<JumpTask> dock_menu_to_jump_tasks(DockMenuItem item);

}  // namespace brix_windows

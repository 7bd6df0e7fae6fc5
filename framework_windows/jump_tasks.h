#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "framework/platform/dock_menu.h"

namespace brix_windows {

// A task of the taskbar's jump list.
struct JumpTask {
  std::string title;
  std::string description;
  std::unique_ptr<brix::Action> action;
};

inline constexpr const char* kOnlyActionsInDockMenu = "Only `MenuItem::Action` is supported for dock menu on Linux.";

// An action item becomes a task titled by its name, described by its name too except that
// "New Window" is described as "Opens a new window"; any other item is refused.
base::Result<JumpTask> dock_menu_to_jump_tasks(brix::MenuItem item);

}  // namespace brix_windows

#include "framework_windows/jump_tasks.h"

namespace brix_windows {

base::Result<JumpTask> dock_menu_to_jump_tasks(brix::MenuItem item) {
  auto* action = std::get_if<brix::MenuAction>(&item);
  if (!action) return base::Error(kOnlyActionsInDockMenu);
  std::string description = action->name == "New Window" ? "Opens a new window" : action->name;
  return JumpTask{std::move(action->name), std::move(description), std::move(action->action)};
}

}  // namespace brix_windows

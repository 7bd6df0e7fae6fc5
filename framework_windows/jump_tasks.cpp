#include "framework_windows/jump_tasks.h"

namespace brix_windows {

base::Result<JumpTask> dock_menu_to_jump_tasks(brix::MenuItem item) {
  auto* action = std::get_if<brix::MenuItem::Action>(&item.kind);
  if (!action) return base::Error(kOnlyActionsInDockMenu);
  std::string name(action->name);
  std::string description = name == "New Window" ? "Opens a new window" : name;
  return JumpTask{std::move(name), std::move(description), std::move(action->action)};
}

}  // namespace brix_windows

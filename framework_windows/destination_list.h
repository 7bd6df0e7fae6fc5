#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "framework/platform/dock_menu.h"

namespace host::shell {
class JumpListStore;
}

namespace brix_windows {

// A dock task as the builder writes it: its title and description.
struct DockTaskText {
  std::string title;
  std::string description;
};

// Writes the whole jump list anew: a link for each entry the user has not removed (starting
// the program with the entry's folders, titled by their last components, described by the
// full paths one per line) and the tasks, task i starting the program with
// "--dock-action i". Answers the entries the user removed, read back from their
// descriptions. Nothing is written when a step fails.
base::Result<std::vector<brix::JumpListEntry>> build_jump_list(const host::shell::JumpListStore& store,
                                                               const std::vector<brix::JumpListEntry>& entries,
                                                               const std::vector<DockTaskText>& tasks);

}  // namespace brix_windows

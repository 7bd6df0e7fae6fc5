/*
 * Turns jump list entries into links for the store and reads removed links back into entries. The
 * link's description carries the full paths, so link_of_entry and entry_of_description must stay
 * the inverse of each other. build_jump_list asks for the removed links first, leaves those
 * entries out and then commits recent links and tasks together.
 */
#include "framework_windows/destination_list.h"

#include <algorithm>

#include "host/shell/jump_list_store.h"

namespace brix_windows {

namespace {

brix::JumpListEntry entry_of_description(std::string_view description) {
  brix::JumpListEntry entry;
  for (;;) {
    size_t line_end = description.find('\n');
    // Without a line break, substr takes the whole rest. An empty description therefore gives one
    // empty path, not an empty list.
    entry.paths.emplace_back(description.substr(0, line_end));
    if (line_end == std::string_view::npos) return entry;
    description.remove_prefix(line_end + 1);
  }
}

host::shell::JumpListLink link_of_entry(const brix::JumpListEntry& entry) {
  host::shell::JumpListLink link;
  for (const std::filesystem::path& path : entry.paths) {
    if (!link.title.empty()) link.title += ", ";
    // A root has no last component: it stands for itself.
    std::filesystem::path name = path.filename().empty() ? path.parent_path().filename() : path.filename();
    // "/a/b/" has an empty file name, so its parent gives "b". For "/" both are empty and the
    // title is the path itself.
    link.title += name.empty() ? path.string() : name.string();
    if (!link.description.empty()) link.description += '\n';
    link.description += path.string();
    link.arguments.push_back(path.string());
  }
  return link;
}

}  // namespace

base::Result<std::vector<brix::JumpListEntry>> build_jump_list(const host::shell::JumpListStore& store,
                                                               const std::vector<brix::JumpListEntry>& entries,
                                                               const std::vector<DockTaskText>& tasks) {
  std::vector<brix::JumpListEntry> removed;
  for (const host::shell::JumpListLink& link : TRY(store.removed()))
    removed.push_back(entry_of_description(link.description));
  std::vector<host::shell::JumpListLink> recent;
  for (const brix::JumpListEntry& entry : entries) {
    // Entries match as a whole, so removing one leaves another that shares a folder with it.
    if (std::find(removed.begin(), removed.end(), entry) == removed.end()) recent.push_back(link_of_entry(entry));
  }
  std::vector<host::shell::JumpListLink> task_links;
  for (size_t i = 0; i < tasks.size(); ++i) {
    task_links.push_back({tasks[i].title, tasks[i].description, {"--dock-action", std::to_string(i)}});
  }
  TRY(store.commit(recent, task_links));
  return removed;
}

}  // namespace brix_windows

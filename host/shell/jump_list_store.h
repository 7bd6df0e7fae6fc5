#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace host::shell {

// One entry of the program's jump list: what starting it passes to the program, and what
// the desktop shows of it.
struct JumpListLink {
  std::string title;
  std::string description;
  std::vector<std::string> arguments;
  friend bool operator==(const JumpListLink&, const JumpListLink&) = default;
};

// The program's jump list on this desktop. The recent links, and the links the user
// removed, live in a store ("jump_list.json": {"recent": [links], "removed": [links]}, links
// as {"title", "description", "arguments"}) that is written whole, to a temporary file renamed
// over it. The tasks become the Actions of the program's desktop entry, which docks and
// launchers list by their titles; each starts the program with the task's arguments. An
// action has no place for a description, so a task's is not written.
class JumpListStore {
 public:
  // `store` is the JSON file, `desktop_entry` the program's entry, `executable` what every
  // link starts.
  JumpListStore(std::filesystem::path store, std::filesystem::path desktop_entry, std::filesystem::path executable);
  // $XDG_DATA_HOME/kivora/jump_list.json and $XDG_DATA_HOME/applications/kivora.desktop,
  // starting the running program.
  static base::Result<JumpListStore> for_this_program();

  // The links the user removed, in the store's order; none without a store.
  base::Result<std::vector<JumpListLink>> removed() const;
  // Replaces the recent links and the tasks; the removed ones stay as they are. Nothing
  // changes when a step fails before the store's rename.
  base::Result<void> commit(const std::vector<JumpListLink>& recent, const std::vector<JumpListLink>& tasks) const;

  const std::filesystem::path& store() const { return store_; }
  const std::filesystem::path& desktop_entry() const { return desktop_entry_; }

 private:
  std::filesystem::path store_;
  std::filesystem::path desktop_entry_;
  std::filesystem::path executable_;
};

}  // namespace host::shell

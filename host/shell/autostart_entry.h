#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace host::shell {

// The desktop's autostart entries: one "<name>.desktop" file per program in the autostart
// folder, whose Exec line the session runs at sign-in.

// $XDG_CONFIG_HOME/autostart (or $HOME/.config/autostart); nothing without either.
std::optional<std::filesystem::path> autostart_folder();

// Writes the entry `name` whose Exec line is `command` (already quoted as Exec wants),
// replacing an earlier one.
base::Result<void> write_autostart_entry(const std::filesystem::path& folder, std::string_view name,
                                         std::string_view command);

// The Exec line of the entry `name`, or nothing when there is no such entry or the entry is
// hidden (switched off by the user).
std::optional<std::string> read_autostart_entry(const std::filesystem::path& folder, std::string_view name);

// Removes the entry; an entry that does not exist counts as removed.
base::Result<void> remove_autostart_entry(const std::filesystem::path& folder, std::string_view name);

// One argument of an Exec line: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash and '%' doubled, so that the session passes it on unchanged.
std::string quote_exec_argument(std::string_view argument);

}  // namespace host::shell

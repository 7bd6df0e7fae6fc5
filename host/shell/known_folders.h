#pragma once

#include <filesystem>
#include <optional>

namespace host::shell {

// The current user's folders where programs keep their files, as the desktop names them.
enum class KnownFolder {
  Profile,         // $HOME
  RoamingAppData,  // settings that travel with the user: $XDG_CONFIG_HOME, else $HOME/.config
  LocalAppData,    // data kept on this machine: $XDG_DATA_HOME, else $HOME/.local/share
};

// The folder, or nothing when neither its variable nor $HOME names one. A relative
// $XDG_* value is ignored, as the base-directory convention asks.
std::optional<std::filesystem::path> known_folder(KnownFolder folder);

}  // namespace host::shell

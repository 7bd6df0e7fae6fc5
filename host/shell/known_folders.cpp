/*
 * Finds the user's folders from environment variables, read anew on each call, with $HOME as the
 * base of the fallbacks; it doesn't check that a folder exists.
 */
#include "host/shell/known_folders.h"

#include <cstdlib>
#include <string_view>

namespace host::shell {

namespace {

std::optional<std::filesystem::path> home() {
  const char* value = std::getenv("HOME");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> xdg_folder(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  // The test for a leading slash turns down empty and relative values at once. With XDG_DATA_HOME
  // as "rel/data" and HOME as "/home/ann", the result is "/home/ann/.local/share".
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value);
  auto base = home();
  if (!base) return std::nullopt;
  return *base / fallback;
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Profile: return home();
    case KnownFolder::RoamingAppData: return xdg_folder("XDG_CONFIG_HOME", ".config");
    case KnownFolder::LocalAppData: return xdg_folder("XDG_DATA_HOME", ".local/share");
  }
  return std::nullopt;
}

}  // namespace host::shell

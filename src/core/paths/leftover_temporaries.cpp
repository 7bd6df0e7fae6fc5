#include "src/core/paths/leftover_temporaries.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kivora::paths {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kSettingsDocuments = {"config.json", "config.json.invalid", "registry"};
constexpr std::array<std::string_view, 2> kDataDocuments = {"state.json", "state.json.invalid"};

// "{document}.{digits}.tmp" for one of the documents.
template <size_t N>
bool is_temporary_of(std::string_view name, const std::array<std::string_view, N>& documents) {
  if (!name.ends_with(".tmp")) return false;
  name.remove_suffix(4);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view counter = name.substr(dot + 1);
  if (counter.empty() || !std::all_of(counter.begin(), counter.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return std::find(documents.begin(), documents.end(), name.substr(0, dot)) != documents.end();
}

template <size_t N>
size_t remove_in(const fs::path& folder, const std::array<std::string_view, N>& documents) {
  size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (!is_temporary_of(entry->path().filename().native(), documents)) continue;
    std::error_code kind_error;
    // A link is removed as a link, never followed; a folder of that name is not ours.
    if (entry->is_directory(kind_error) && !entry->is_symlink(kind_error)) continue;
    std::error_code remove_error;
    if (fs::remove(entry->path(), remove_error)) ++removed;
  }
  return removed;
}

}  // namespace

size_t remove_leftover_temporaries(const AppFolders& folders) {
  return remove_in(folders.config_dir, kSettingsDocuments) + remove_in(folders.data_dir, kDataDocuments);
}

}  // namespace kivora::paths

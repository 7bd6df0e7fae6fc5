#include "src/core/feed/cache_path.h"

namespace kivora {
namespace {

// A relative path of plain names: no component is empty, "." or "..", so the path cannot
// climb out of the folder it is joined to.
bool is_plain_relative_path(std::string_view file) {
  if (file.empty() || file.find('\0') != std::string_view::npos) return false;
  while (true) {
    size_t slash = file.find('/');
    std::string_view component = file.substr(0, slash);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    file.remove_prefix(slash + 1);
  }
}

}  // namespace

std::optional<std::filesystem::path> cached_file_path(const std::filesystem::path& cache_dir, std::string_view file) {
  if (!is_plain_relative_path(file)) return std::nullopt;
  return cache_dir / std::filesystem::path(file);
}

}  // namespace kivora

#include "src/app/cached_image.h"

#include <system_error>

#include "src/core/feed/cache_path.h"

namespace kivora::app {

std::optional<std::filesystem::path> cached_file(const State& state, const std::filesystem::path& cache_dir,
                                                 std::string_view address) {
  if (address.empty()) return std::nullopt;
  auto entry = state.files.find(std::string(address));
  if (entry == state.files.end()) return std::nullopt;
  return cached_file_path(cache_dir, entry->second.file);
}

std::optional<std::filesystem::path> cached_image(const State& state, const std::filesystem::path& cache_dir,
                                                  std::string_view address) {
  std::optional<std::filesystem::path> path = cached_file(state, cache_dir, address);
  if (!path) return std::nullopt;
  std::error_code error;
  if (std::filesystem::symlink_status(*path, error).type() != std::filesystem::file_type::regular) return std::nullopt;
  return path;
}

std::string cached_image_text(const State& state, const std::filesystem::path& cache_dir,
                              const std::optional<std::string>& address) {
  if (!address) return "";
  std::optional<std::filesystem::path> path = cached_image(state, cache_dir, *address);
  return path ? path->string() : "";
}

}  // namespace kivora::app

#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kivora {

// The path of a stored cache file name (CachedFile::file) inside the cache folder, or
// nothing when the name could lead elsewhere: empty, absolute, or with an empty, "." or ".."
// component. A name that gives nothing counts as not cached. Every use of a stored name as
// a path goes through here.
std::optional<std::filesystem::path> cached_file_path(const std::filesystem::path& cache_dir, std::string_view file);

}  // namespace kivora

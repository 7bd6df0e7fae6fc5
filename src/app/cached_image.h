#pragma once

// Where the downloaded copy of an image address lies in the image cache folder. State.files
// maps an address to the file's name inside that folder; the name comes from state.json and is
// used as a path only through cached_file_path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/store/state.h"

namespace kivora::app {

// The path that State.files records for the address; none for an empty address, one without
// an entry, or an entry whose name could lead out of the cache folder.
std::optional<std::filesystem::path> cached_file(const State& state, const std::filesystem::path& cache_dir,
                                                 std::string_view address);

// As cached_file, and only while a regular file is there (not a folder, not a link): the
// images that the pages and the widget may show.
std::optional<std::filesystem::path> cached_image(const State& state, const std::filesystem::path& cache_dir,
                                                  std::string_view address);

// cached_image of an optional address, as text; empty when there is none.
std::string cached_image_text(const State& state, const std::filesystem::path& cache_dir,
                              const std::optional<std::string>& address);

}  // namespace kivora::app

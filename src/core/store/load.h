#pragma once

#include <filesystem>

#include "src/core/store/state.h"

namespace kivora::store {

// Loads state.json from the data folder once at start; never fails. A missing or unreadable
// file gives the empty state silently. A file that does not read as a State gives the empty
// state with the warning "{path} is invalid, starting empty: {error}", and a copy of it is
// kept beside it as "state.json.invalid" unless that copy holds the same bytes; the file itself
// stays until the first save replaces it. The result has been cleaned up
// (retain_after_load) and its generation is 0.
State load();

// The same for the state file at `file`.
State load_file(const std::filesystem::path& file);

}  // namespace kivora::store

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kivora::paths {

// The whole file, or nothing when it cannot be read for any reason (missing, no access, a
// folder in its place).
std::optional<std::string> read_whole_file(const std::filesystem::path& file);

// The first save after a failed load replaces a document with defaults, so its bytes are
// kept aside first as "{name}.invalid". Each distinct invalid file is copied once (a later
// one replaces the copy, as its data is the newer); an empty one holds nothing worth keeping.
// The outcome is logged under the caller's target.
void keep_invalid_copy(const std::filesystem::path& file, std::string_view bytes,
                       const char* log_target);

}  // namespace kivora::paths

#pragma once

// Update packages: POSIX ustar archives of the app folder's files. Only plain files and
// folders are taken, under relative names without "..", into a folder that is new.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kivora::update {

// Unpacks the archive into `folder`, which must not exist yet; on failure whatever was
// written is removed again.
base::Result<void> unpack_package(std::string_view archive, const std::filesystem::path& folder);

// 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace kivora::update

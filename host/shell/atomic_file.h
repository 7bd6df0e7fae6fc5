#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace host::shell {

// Writes the whole file so that a reader finds the old content or the new, never a part of
// it. Missing parent folders are created first ("create {folder}"). The bytes go to a
// temporary file "{name}.{n}.tmp" beside the target, n taken from one process-wide counter
// that starts at 0, and are flushed to disk ("write {temporary}") before the temporary file
// is renamed over the target ("rename to {target}"). A temporary file left by a failed
// step stays where it is.
base::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace host::shell

#pragma once

#include <filesystem>

#include "base/result.h"

namespace host::shell {

// The absolute path of the running program's executable.
base::Result<std::filesystem::path> executable_path();

}  // namespace host::shell

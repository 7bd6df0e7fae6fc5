#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace kivora::update {

// Starts the program with the arguments in a session of its own, directly (never through a
// shell), and does not wait for it.
base::Result<void> start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace kivora::update

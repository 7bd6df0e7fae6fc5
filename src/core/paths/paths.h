#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kivora::paths {

// Where the program keeps its files: settings in the roaming folder, everything else
// (state, logs, image cache) in the local one.
struct AppFolders {
  std::filesystem::path config_dir;  // roaming application data + "kivora"
  std::filesystem::path data_dir;    // local application data + "kivora" + "data"
};

// Works the folders out the first time any thread asks and returns the same pair from then
// on. Ends the program with "no home directory" when the profile, roaming or local folder
// cannot be found.
const AppFolders& init();

// Each returns a newly built path; none creates anything on disk.
std::filesystem::path config_file();  // config_dir/config.json
std::filesystem::path state_file();   // data_dir/state.json
std::filesystem::path logs_dir();     // data_dir/logs
std::filesystem::path cache_dir();    // data_dir/cache

// Writes the whole file through a temporary file beside it, "{name}.{n}.tmp" with n from
// one process-wide counter starting at 0, so that a reader never finds it half-written.
// The error's outermost context names the failed step: "create {folder}", "write {temporary}"
// or "rename to {target}".
base::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kivora::paths

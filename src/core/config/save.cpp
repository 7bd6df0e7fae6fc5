#include "base/log.h"
#include "src/core/config/config_file.h"
#include "src/core/config/log_target.h"
#include "lib/json/json.h"
#include "src/core/paths/paths.h"

namespace kivora::config {

void save_file(const Config& config, const std::filesystem::path& file) {
  std::string bytes = json::json_write_pretty(config);
  if (auto written = paths::write_file_atomic(file, bytes); !written.ok()) {
    LOG_ERROR(kLogTarget, "save config: {}", written.error().to_string());
  }
}

void save(const Config& config) { save_file(config, paths::config_file()); }

}  // namespace kivora::config

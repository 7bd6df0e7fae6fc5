#include "src/core/store/load.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/log.h"
#include "lib/json/json.h"
#include "src/core/paths/document_files.h"
#include "src/core/paths/paths.h"
#include "src/core/store/log_target.h"
#include "src/core/store/retain_after_load.h"

namespace kivora::store {
namespace {

namespace fs = std::filesystem;

State read_state(const fs::path& file) {
  std::optional<std::string> bytes = paths::read_whole_file(file);
  if (!bytes) return State{};
  auto state = json::json_read_document<State>(*bytes);
  if (state.ok()) return std::move(state).take();
  LOG_WARN(kLogTarget, "{} is invalid, starting empty: {}", file.string(), state.error().to_string());
  paths::keep_invalid_copy(file, *bytes, kLogTarget);
  return State{};
}

}  // namespace

State load_file(const fs::path& file) {
  State state = read_state(file);
  retain_after_load(state);
  return state;
}

State load() { return load_file(paths::state_file()); }

}  // namespace kivora::store

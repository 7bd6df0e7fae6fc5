#include "src/store/load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "base/log.h"
#include "host/shell/unique_fd.h"
#include "src/json/json.h"
#include "src/paths/paths.h"
#include "src/store/log_target.h"
#include "src/store/retain_after_load.h"

namespace kivora::store {
namespace {

namespace fs = std::filesystem;

// The whole file, or nothing when it cannot be read for any reason (missing, no access, a
// folder).
std::optional<std::string> read_whole_file(const fs::path& file) {
  host::shell::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string bytes;
  struct stat info;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[64 * 1024];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return bytes;
    if (got > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

// The first save after a failed load replaces the file with the empty state, so its bytes
// are kept aside first. Each distinct invalid file is copied once (a later one replaces the
// copy, as its data is the newer); an empty one holds nothing worth keeping.
void keep_invalid_copy(const fs::path& file, std::string_view bytes) {
  if (bytes.empty()) return;
  fs::path copy = file;
  copy += ".invalid";
  if (read_whole_file(copy) == bytes) return;
  if (auto written = paths::write_file_atomic(copy, bytes); !written.ok()) {
    LOG_WARN(kLogTarget, "keep a copy of the invalid {}: {}", file.string(), written.error().to_string());
    return;
  }
  LOG_INFO(kLogTarget, "kept a copy of the invalid {} as {}", file.string(), copy.string());
}

State read_state(const fs::path& file) {
  std::optional<std::string> bytes = read_whole_file(file);
  if (!bytes) return State{};
  auto state = json::json_read_document<State>(*bytes);
  if (state.ok()) return std::move(state).take();
  LOG_WARN(kLogTarget, "{} is invalid, starting empty: {}", file.string(), state.error().to_string());
  keep_invalid_copy(file, *bytes);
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

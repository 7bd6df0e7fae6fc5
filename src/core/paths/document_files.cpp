#include "src/core/paths/document_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/log.h"
#include "host/shell/unique_fd.h"
#include "src/core/paths/paths.h"

namespace kivora::paths {

namespace fs = std::filesystem;

std::optional<std::string> read_whole_file(const fs::path& file) {
  host::shell::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string bytes;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  bytes.reserve(static_cast<size_t>(info.st_size));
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

void keep_invalid_copy(const fs::path& file, std::string_view bytes, const char* log_target) {
  if (bytes.empty()) return;
  fs::path copy = file;
  copy += ".invalid";
  if (read_whole_file(copy) == bytes) return;
  if (auto written = write_file_atomic(copy, bytes); !written.ok()) {
    LOG_WARN(log_target, "keep a copy of the invalid {}: {}", file.string(), written.error().to_string());
    return;
  }
  LOG_INFO(log_target, "kept a copy of the invalid {} as {}", file.string(), copy.string());
}

}  // namespace kivora::paths

#include "host/shell/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "host/shell/unique_fd.h"

namespace host::shell {

namespace {

std::atomic<uint64_t> temp_counter{0};

// Writes every byte, then flushes the file to disk: the rename that follows must never
// publish a file whose content is still only in memory.
base::Result<void> write_and_sync(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return base::Error::from_errno(errno);
  while (!bytes.empty()) {
    ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::Error::from_errno(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (::fsync(fd.get()) != 0) return base::Error::from_errno(errno);
  return {};
}

}  // namespace

base::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return base::Error::from_errno(error.value()).context("create " + parent.string());
  }
  uint64_t number = temp_counter.fetch_add(1);
  std::filesystem::path temp = parent / (path.filename().string() + "." + std::to_string(number) + ".tmp");
  if (auto written = write_and_sync(temp, bytes); !written) {
    return std::move(written).error().context("write " + temp.string());
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    return base::Error::from_errno(errno).context("rename to " + path.string());
  }
  return {};
}

}  // namespace host::shell

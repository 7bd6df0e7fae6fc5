#include "host/shell/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace host::shell {

namespace {

std::atomic<uint64_t> temp_counter{0};

base::Error write_error(const std::filesystem::path& temporary, int err) {
  return base::Error::from_errno(err).context("write " + temporary.string());
}

}  // namespace

base::Result<AtomicFileWriter> AtomicFileWriter::create(const std::filesystem::path& target) {
  std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return base::Error::from_errno(error.value()).context("create " + parent.string());
  }
  uint64_t number = temp_counter.fetch_add(1);
  std::filesystem::path temporary =
      parent / (target.filename().string() + "." + std::to_string(number) + ".tmp");
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return write_error(temporary, errno);
  return AtomicFileWriter(std::move(fd), target, std::move(temporary));
}

base::Result<void> AtomicFileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return write_error(temporary_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

base::Result<void> AtomicFileWriter::commit(Durability durability) {
  // A flushed file's rename must never publish content that is still only in memory.
  if (durability == Durability::flushed && ::fsync(fd_.get()) != 0) {
    return write_error(temporary_, errno);
  }
  fd_ = UniqueFd();
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return base::Error::from_errno(errno).context("rename to " + target_.string());
  }
  return {};
}

void AtomicFileWriter::discard() {
  fd_ = UniqueFd();
  ::unlink(temporary_.c_str());
}

base::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  AtomicFileWriter writer = TRY(AtomicFileWriter::create(path));
  TRY(writer.write(bytes));
  return writer.commit(Durability::flushed);
}

}  // namespace host::shell

#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "host/shell/unique_fd.h"

namespace host::shell {

// What a crash right after the commit may leave of a file.
enum class Durability : uint8_t {
  // Flushed to disk before the rename: the old content or the whole new one.
  flushed,
  // Renamed without waiting for the disk: readers never see a part of it, but after a crash
  // the target may be empty or cut short. For files that can be made again, such as
  // downloads, whose flush would cost a wait for the disk each.
  unflushed,
};

// A file written in pieces so that a reader finds the old content or the new, never a part
// of it. Missing parent folders are created first ("create {folder}"). The pieces go to a
// temporary file "{name}.{n}.tmp" beside the target, n taken from one process-wide counter
// that starts at 0 ("write {temporary}"); commit() renames it over the target ("rename to
// {target}"). A temporary file left by a failed step stays where it is unless the writer is
// discarded.
class AtomicFileWriter {
 public:
  static base::Result<AtomicFileWriter> create(const std::filesystem::path& target);

  AtomicFileWriter(AtomicFileWriter&&) noexcept = default;
  AtomicFileWriter& operator=(AtomicFileWriter&&) noexcept = default;

  base::Result<void> write(std::string_view bytes);
  // Publishes the file under the target's name. Once only.
  base::Result<void> commit(Durability durability);
  // Removes the temporary file; the target stays as it was.
  void discard();

  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  AtomicFileWriter(UniqueFd fd, std::filesystem::path target, std::filesystem::path temporary)
      : fd_(std::move(fd)), target_(std::move(target)), temporary_(std::move(temporary)) {}

  UniqueFd fd_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

// Writes the whole file through an AtomicFileWriter, flushed to disk before the rename.
base::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace host::shell

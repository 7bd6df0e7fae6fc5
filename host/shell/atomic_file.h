#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "host/shell/unique_fd.h"

namespace host::shell {

// A file written in pieces so that a reader finds the old content or the new, never a part
// of it. Missing parent folders are created first ("create {folder}"). The pieces go to a
// temporary file "{name}.{n}.tmp" beside the target, n taken from one process-wide counter
// that starts at 0 ("write {temporary}"); commit() flushes it to disk and renames it over the
// target ("rename to {target}"). A temporary file left by a failed step stays where it is
// unless the writer is discarded.
class AtomicFileWriter {
 public:
  static base::Result<AtomicFileWriter> create(const std::filesystem::path& target);

  AtomicFileWriter(AtomicFileWriter&&) noexcept = default;
  AtomicFileWriter& operator=(AtomicFileWriter&&) noexcept = default;

  base::Result<void> write(std::string_view bytes);
  // Publishes the file under the target's name. Once only.
  base::Result<void> commit();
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

// Writes the whole file through an AtomicFileWriter.
base::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace host::shell

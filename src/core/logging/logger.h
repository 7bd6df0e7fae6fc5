#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/log.h"
#include "host/shell/unique_fd.h"

namespace kivora::logging {

// The program's one logger: each record that passes becomes one line of "kivora.log",
// appended unbuffered with one write under a lock, so lines of different threads never mix.
class Logger final : public base::log::Logger {
 public:
  // `file` is the log opened for appending; an invalid one makes a logger that drops
  // every record.
  explicit Logger(host::shell::UniqueFd file) : file_(std::move(file)) {}

  // Error, Warn and Info from any target; Debug and Trace only from targets that begin
  // with the six bytes "kivora".
  bool enabled(base::log::Level level, std::string_view target) const override;
  // "2025-03-07 18:04:09.517 INFO  kivora: quit\n": local time with milliseconds, the level
  // padded to five characters, the target, ": " and the message.
  void log(const base::log::Record& record) override;
  // Lines are written as they come, so there is nothing to flush.
  void flush() override;

  bool has_file() const { return file_.valid(); }

 private:
  std::mutex mutex_;
  host::shell::UniqueFd file_;
};

// Prepares the log in `logs_folder`: creates the folder with its parents, moves a
// "kivora.log" over 2,097,152 bytes to "kivora.old.log" (replacing it), and opens
// "kivora.log" for appending. Every failure is skipped; the logger then has no file.
std::unique_ptr<Logger> open_log(const std::filesystem::path& logs_folder);

// Sets up logging at program start in kivora::paths::logs_dir(); see init_in.
void init();

// Opens the log in `logs_folder`, installs it as the process's logger unless one is
// installed already, sets the maximum level to Info and installs the panic hook.
void init_in(const std::filesystem::path& logs_folder);

}  // namespace kivora::logging

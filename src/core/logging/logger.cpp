#include "src/core/logging/logger.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "src/core/logging/panic_hook.h"
#include "src/core/paths/paths.h"

namespace kivora::logging {

namespace {

constexpr uintmax_t kRotateAbove = 2'097'152;

// Local time as "%Y-%m-%d %H:%M:%S" followed by "." and three digits of milliseconds.
std::string local_timestamp() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  if (::localtime_r(&now.tv_sec, &local) == nullptr) ::gmtime_r(&now.tv_sec, &local);
  char date[32];
  size_t length = std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  return fmt::format("{}.{:03}", std::string_view(date, length), now.tv_nsec / 1'000'000);
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the line is lost; the next one tries again
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

bool Logger::enabled(base::log::Level level, std::string_view target) const {
  if (level <= base::log::Level::Info) return true;
  return target.starts_with("kivora");
}

void Logger::log(const base::log::Record& record) {
  if (!enabled(record.level, record.target)) return;
  std::string line = fmt::format("{} {:<5} {}: {}\n", local_timestamp(),
                                 base::log::level_name(record.level), record.target, record.message);
  std::lock_guard lock(mutex_);
  if (file_) write_all(file_.get(), line);
}

void Logger::flush() { std::lock_guard lock(mutex_); }

std::unique_ptr<Logger> open_log(const std::filesystem::path& logs_folder) {
  std::error_code ignored;
  std::filesystem::create_directories(logs_folder, ignored);
  std::filesystem::path log = logs_folder / "kivora.log";
  std::error_code size_error;
  uintmax_t size = std::filesystem::file_size(log, size_error);
  if (!size_error && size > kRotateAbove) {
    std::filesystem::rename(log, logs_folder / "kivora.old.log", ignored);
  }
  host::shell::UniqueFd file(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  return std::make_unique<Logger>(std::move(file));
}

void init() { init_in(paths::logs_dir()); }

void init_in(const std::filesystem::path& logs_folder) {
  ::tzset();
  std::unique_ptr<Logger> logger = open_log(logs_folder);
  // The facade keeps the first logger for the rest of the process, so it is never freed.
  if (base::log::set_logger(logger.get())) logger.release();
  base::log::set_max_level(base::log::Level::Info);
  install_panic_hook();
}

}  // namespace kivora::logging

/*
 * Holds the logging facade's process-wide state, the maximum level and the installed sink, and
 * passes records to that sink. write does not test the level itself: the log macros do so before
 * they format a message.
 */
#include "base/log.h"

#include <atomic>

namespace base::log {

namespace detail {
std::atomic<uint8_t> max_level_value{static_cast<uint8_t>(Level::Info)};
}  // namespace detail

namespace {
std::atomic<Logger*> installed{nullptr};
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "?";
}

bool set_logger(Logger* logger) {
  Logger* expected = nullptr;
  // The exchange succeeds only from null, so one of several threads racing to install a logger
  // wins.
  return installed.compare_exchange_strong(expected, logger);
}

Logger* logger() { return installed.load(std::memory_order_acquire); }

void set_max_level(Level level) {
  detail::max_level_value.store(static_cast<uint8_t>(level), std::memory_order_relaxed);
}

Level max_level() { return static_cast<Level>(detail::max_level_value.load()); }

void write(Level level, std::string_view target, std::string_view message, const char* file,
           uint32_t line) {
  Logger* sink = logger();
  // Records written before a logger is installed are dropped, not queued.
  if (sink == nullptr) return;
  sink->log(Record{level, target, message, file, line});
}

}  // namespace base::log

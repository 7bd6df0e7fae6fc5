#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/formatting.h"

namespace base::log {

enum class Level : uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE"
std::string_view level_name(Level level);

struct Record {
  Level level;
  std::string_view target;  // a module path such as "kivora::sync"
  std::string_view message;
  const char* file;
  uint32_t line;
};

// The process's one sink. The facade only routes records; the program installs the sink.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual bool enabled(Level level, std::string_view target) const = 0;
  virtual void log(const Record& record) = 0;
  virtual void flush() = 0;
};

// Installs the logger unless one is installed already; the first one wins and is never
// destroyed. Returns whether this call installed it.
bool set_logger(Logger* logger);
Logger* logger();

void set_max_level(Level level);
Level max_level();

void write(Level level, std::string_view target, std::string_view message, const char* file, uint32_t line);

namespace detail {
extern std::atomic<uint8_t> max_level_value;
}

// True when a record of this level would pass the maximum level.
inline bool level_passes(Level level) {
  return static_cast<uint8_t>(level) <= detail::max_level_value.load(std::memory_order_relaxed);
}

}  // namespace base::log

// The records below the maximum level are dropped before their message is formatted.
#define BASE_LOG_AT(level, target, ...)                                                  \
  do {                                                                                   \
    if (::base::log::level_passes(level))                                                \
      ::base::log::write(level, target, ::fmt::format(__VA_ARGS__), __FILE__, __LINE__); \
  } while (0)

#define LOG_ERROR(target, ...) BASE_LOG_AT(::base::log::Level::Error, target, __VA_ARGS__)
#define LOG_WARN(target, ...) BASE_LOG_AT(::base::log::Level::Warn, target, __VA_ARGS__)
#define LOG_INFO(target, ...) BASE_LOG_AT(::base::log::Level::Info, target, __VA_ARGS__)
#define LOG_DEBUG(target, ...) BASE_LOG_AT(::base::log::Level::Debug, target, __VA_ARGS__)
#define LOG_TRACE(target, ...) BASE_LOG_AT(::base::log::Level::Trace, target, __VA_ARGS__)

#pragma once

// For tests: the process's logger, keeping the messages one target logs at or above a level.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"

namespace base::testing {

class LogLines : public base::log::Logger {
 public:
  // Installs the logger at the first call of the process; later calls get that one.
  static LogLines& installed(std::string target, base::log::Level level) {
    static LogLines lines(std::move(target), level);
    return lines;
  }

  bool enabled(base::log::Level, std::string_view) const override { return true; }
  void log(const base::log::Record& record) override {
    if (record.target != target_ || record.level > level_) return;
    std::lock_guard lock(mutex_);
    lines_.emplace_back(record.message);
  }
  void flush() override {}

  // The messages logged since the last call.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  LogLines(std::string target, base::log::Level level) : target_(std::move(target)), level_(level) {
    base::log::set_logger(this);
    base::log::set_max_level(level);
  }

  const std::string target_;
  const base::log::Level level_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace base::testing

#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"

namespace brix::testing {

// The test binary's logger: every record, from any thread. The process keeps its first
// logger for good, so one instance serves every test.
class LogCapture final : public base::log::Logger {
 public:
  struct Line {
    base::log::Level level;
    std::string target;
    std::string message;
    std::string file;
    uint32_t line = 0;
  };

  static LogCapture& installed() {
    static LogCapture* capture = [] {
      static LogCapture instance;
      base::log::set_logger(&instance);
      return &instance;
    }();
    return *capture;
  }

  bool enabled(base::log::Level, std::string_view) const override { return true; }
  void log(const base::log::Record& record) override {
    std::lock_guard guard(mutex_);
    lines_.push_back({record.level, std::string(record.target), std::string(record.message),
                      record.file ? record.file : "", record.line});
  }
  void flush() override {}

  std::vector<Line> take() {
    std::lock_guard guard(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace brix::testing

#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"

namespace host::shell::testing {

// A logger that keeps every record as "LEVEL target: message".
class RecordingLogger : public base::log::Logger {
 public:
  bool enabled(base::log::Level, std::string_view) const override { return true; }
  void log(const base::log::Record& record) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(base::log::level_name(record.level)) + " " + std::string(record.target) + ": " +
                     std::string(record.message));
  }
  void flush() override {}

  std::vector<std::string> take_lines() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

  // The process's recorder, installed as its logger on first use.
  static RecordingLogger& installed() {
    static RecordingLogger instance;
    [[maybe_unused]] static bool installed = base::log::set_logger(&instance);
    return instance;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace host::shell::testing

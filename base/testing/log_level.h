#pragma once

// For tests: the process's log level raised while the holder lives, then put back as found, so
// later tests in the same process see the level they would see alone.

#include "base/log.h"

namespace base::testing {

class ScopedLogLevel {
 public:
  explicit ScopedLogLevel(base::log::Level level) : before_(base::log::max_level()) {
    base::log::set_max_level(level);
  }
  ~ScopedLogLevel() { base::log::set_max_level(before_); }
  ScopedLogLevel(const ScopedLogLevel&) = delete;
  ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;

 private:
  const base::log::Level before_;
};

}  // namespace base::testing

#pragma once

// The decision of the idle trimmer: the memory the program no longer touches is handed back
// once nobody has used its windows for a while, and only once per quiet spell.

#include <cstdint>

namespace kivora::idle {

inline constexpr uint64_t kIdleBeforeTrimMs = 30'000;

class IdleTrimmer {
 public:
  // One check at `now_ms` of the activity clock. A busy program (the settings window open,
  // the left mouse button held) counts as activity and moves `last_activity_ms` to now.
  // Returns whether to trim now: when the program has been idle for at least 30 seconds and
  // has not trimmed since the last activity.
  bool check(uint64_t now_ms, bool busy, uint64_t& last_activity_ms);

 private:
  bool trimmed_ = false;
  uint64_t last_trim_ms_ = 0;
};

}  // namespace kivora::idle

#include "src/desktop/idle/idle_trimmer.h"

namespace kivora::idle {

bool IdleTrimmer::check(uint64_t now_ms, bool busy, uint64_t& last_activity_ms) {
  if (busy) {
    last_activity_ms = now_ms;
    return false;
  }
  const uint64_t idle_ms = now_ms > last_activity_ms ? now_ms - last_activity_ms : 0;
  if (idle_ms < kIdleBeforeTrimMs) return false;
  if (trimmed_ && last_trim_ms_ > last_activity_ms) return false;
  trimmed_ = true;
  last_trim_ms_ = now_ms;
  return true;
}

}  // namespace kivora::idle

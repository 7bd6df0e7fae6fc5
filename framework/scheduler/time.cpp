/*
 * Adds spans to instants, ending the program on overflow, and subtracts instants, stopping at
 * zero.
 */
#include "framework/scheduler/time.h"

#include "base/panic.h"

namespace brix {

namespace {
constexpr uint32_t kNanosPerSec = 1'000'000'000;
}

Instant Instant::checked_add(Duration span) const {
  Instant sum;
  if (__builtin_add_overflow(secs, span.secs, &sum.secs)) base::fatal("overflow when adding duration to instant");
  // Both parts are below one second, so the sum fits 32 bits and one carry is enough.
  sum.nanos = nanos + span.nanos;
  if (sum.nanos >= kNanosPerSec) {
    sum.nanos -= kNanosPerSec;
    if (__builtin_add_overflow(sum.secs, uint64_t{1}, &sum.secs)) {
      base::fatal("overflow when adding duration to instant");
    }
  }
  return sum;
}

Duration Instant::saturating_duration_since(Instant earlier) const {
  if (*this <= earlier) return Duration();
  uint64_t s = secs - earlier.secs;
  if (nanos >= earlier.nanos) return Duration(s, nanos - earlier.nanos);
  // Borrows a second: from 1.6 s to 2.1 s gives 0 s and 500,000,000 ns.
  return Duration(s - 1, nanos + kNanosPerSec - earlier.nanos);
}

}  // namespace brix

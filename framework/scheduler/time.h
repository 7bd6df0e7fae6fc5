#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>

namespace brix {

// A span of time in whole seconds and nanoseconds, wide enough that adding one to an
// instant can overflow (which is a broken contract, not a wrap).
struct Duration {
  uint64_t secs = 0;
  uint32_t nanos = 0;  // below 1,000,000,000

  constexpr Duration() = default;
  constexpr Duration(uint64_t s, uint32_t ns) : secs(s + ns / 1'000'000'000), nanos(ns % 1'000'000'000) {}
  // Negative spans count as zero.
  template <class Rep, class Period>
  constexpr Duration(std::chrono::duration<Rep, Period> span) {
    auto total = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
    if (total <= 0) return;
    secs = static_cast<uint64_t>(total / 1'000'000'000);
    nanos = static_cast<uint32_t>(total % 1'000'000'000);
  }

  static constexpr Duration max() { return Duration(std::numeric_limits<uint64_t>::max(), 999'999'999); }
  // A count of nanoseconds whose seconds fit in 64 bits.
  static constexpr Duration from_nanos(unsigned __int128 nanos) {
    return Duration(static_cast<uint64_t>(nanos / 1'000'000'000), static_cast<uint32_t>(nanos % 1'000'000'000));
  }

  // The span in nanoseconds: 128 bits hold every span.
  constexpr unsigned __int128 as_nanos() const { return static_cast<unsigned __int128>(secs) * 1'000'000'000 + nanos; }
  // Seconds and nanoseconds each rounded to single precision before they are summed.
  constexpr float as_secs_f32() const { return static_cast<float>(secs) + static_cast<float>(nanos) / 1e9f; }

  constexpr bool is_zero() const { return secs == 0 && nanos == 0; }
  // Saturates at the largest span std::chrono can hold.
  constexpr std::chrono::nanoseconds to_chrono() const {
    constexpr uint64_t kMaxSecs = std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;
    if (secs > kMaxSecs) return std::chrono::nanoseconds::max();
    return std::chrono::nanoseconds(static_cast<int64_t>(secs) * 1'000'000'000 + nanos);
  }

  friend constexpr auto operator<=>(const Duration&, const Duration&) = default;
};

// A point on the monotonic clock, in seconds and nanoseconds.
struct Instant {
  uint64_t secs = 0;
  uint32_t nanos = 0;

  // Ends the program with "overflow when adding duration to instant" on overflow.
  Instant checked_add(Duration span) const;
  // The time from `earlier` to this instant, or zero when `earlier` is later.
  Duration saturating_duration_since(Instant earlier) const;

  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
};

}  // namespace brix

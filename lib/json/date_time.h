#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace json {

// An instant in UTC: seconds since 1970-01-01T00:00:00Z and nanoseconds past them. During a
// leap second the nanoseconds run from 1,000,000,000 to 1,999,999,999 over the second
// before, so that 23:59:60.5 is second 23:59:59 with 1,500,000,000 nanoseconds.
struct UtcTime {
  int64_t unix_secs = 0;
  uint32_t nanos = 0;

  static UtcTime now();

  friend bool operator==(const UtcTime&, const UtcTime&) = default;
  friend auto operator<=>(const UtcTime&, const UtcTime&) = default;
};

// Reads an RFC 3339 date-time, relaxed: "T", "t" or a space between date and time; a
// fraction of any length (digits past the ninth are dropped); optional white space before
// the zone; the zone as "Z", "z", "UTC" in any case, or an offset with "+", "-" or U+2212,
// two hour digits, an optional ":" or white space and two minute digits; only white space
// after it. The offset is applied and not kept. Failures carry one of the messages
// "input contains invalid characters", "premature end of input", "trailing input" or
// "input is out of range".
base::Result<UtcTime> parse_rfc3339(std::string_view text);

// "2024-05-01T00:30:00Z", with ".sss", ".ssssss" or ".sssssssss" when there is a fraction
// (the fewest of these digits that hold it exactly); a leap second as second 60; years
// outside 0 to 9999 with a sign.
void append_rfc3339(std::string& out, UtcTime time);
std::string format_rfc3339(UtcTime time);

}  // namespace json

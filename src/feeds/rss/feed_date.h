#pragma once

#include <optional>
#include <string_view>

#include "lib/json/date_time.h"

namespace kivora::rss {

// A date as feeds write it, as an instant in UTC; nothing when it cannot be read.
//  - RFC 3339 and its W3C profile: "2024-05-01T10:00:00+02:00", also without seconds, without
//    a zone (read as UTC) or as a date alone (midnight UTC).
//  - RFC 822 and the variants found in the wild: "Tue, 10 Jun 2003 04:00:00 GMT", without or
//    with a misspelt weekday, full month names, two-digit years, no seconds, no time, "-" between
//    day, month and year, numeric zones with or without ":", the North American and other common
//    zone names; an unknown zone name counts as UTC.
std::optional<json::UtcTime> parse_feed_date(std::string_view text);

}  // namespace kivora::rss

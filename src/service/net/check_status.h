#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "src/service/net/http_types.h"

namespace kivora::net {

// Sorts a response into success or one of the error kinds (errors.h): 2xx succeeds; 401 and
// 403 are Locked; 404 is NotFound; 429 and 503 are Busy with their Retry-After; 408 and every
// status outside 400 to 499 are plain "HTTP {}" errors; the rest of 4xx is Permanent.
base::Result<void> check_status(const ResponseHead& head);

// A Retry-After value in whole seconds: visible ASCII or tabs only, blanks around it ignored,
// a decimal number with at most one leading "+" that fits in 64 bits. Dates and anything else
// give none.
std::optional<uint64_t> parse_retry_after(std::string_view value);

// The value when every byte is visible ASCII or a tab (an entity tag fit to send back).
std::optional<std::string> visible_header_value(std::optional<std::string_view> value);

}  // namespace kivora::net

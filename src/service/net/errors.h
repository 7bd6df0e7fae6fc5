#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"

namespace kivora::net {

// The kinds of failed fetches that callers tell apart, whatever context was added on top
// (see base::Error::kind). Every other failure is a plain error.

// "not found": the server answered 404.
struct NotFound {};
// "members only": the server answered 401 or 403, or no member session can authorise it.
struct Locked {};
// "HTTP {}": the server answered 429 or 503; `after` is its Retry-After in seconds.
struct Busy {
  uint16_t status = 0;
  std::optional<uint64_t> after;
};
// A failure that repeating cannot cure: another 4xx answer, or a body the fetch refuses.
struct Permanent {};
// The fetch's deadline for all its attempts passed: not repeated now, though a later fetch may
// well succeed.
struct DeadlinePassed {};

base::Error not_found_error();
base::Error locked_error();
base::Error busy_error(uint16_t status, std::optional<uint64_t> after);
base::Error permanent_error(std::string text);
base::Error deadline_error(std::string text);
// The plain "HTTP {}" error of a status that is worth repeating.
base::Error status_error(uint16_t status);

}  // namespace kivora::net

#pragma once

#include <string>
#include <string_view>

namespace base {

// The address as it may be written to the log or shown: without a "user:password@" part.
std::string redact_url(std::string_view url);

}  // namespace base

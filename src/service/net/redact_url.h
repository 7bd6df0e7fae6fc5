#pragma once

#include <string>
#include <string_view>

namespace kivora::net {

// The address as it may be written to the log or shown: without a "user:password@" part.
std::string redact_url(std::string_view url);

}  // namespace kivora::net

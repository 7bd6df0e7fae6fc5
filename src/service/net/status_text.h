#pragma once

#include <cstdint>
#include <string>

namespace kivora::net {

// The status number, a blank and its standard reason phrase: "500 Internal Server Error";
// "<unknown status code>" stands in for the phrase of a number that has none.
std::string status_text(uint16_t status);

}  // namespace kivora::net

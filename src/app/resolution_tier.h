#pragma once

#include <cstdint>
#include <string_view>

namespace kivora::app {

// 1 for "1K", 2 for "2K", 4 for "4K", 0 for anything else; white space around it and the
// letter's case do not count.
uint32_t parse_resolution_tier(std::string_view text);

// The points a resolution costs per picture: 3 for "4K" (either case, white space around it
// ignored), 1 for anything else.
uint32_t resolution_unit_cost(std::string_view text);

}  // namespace kivora::app

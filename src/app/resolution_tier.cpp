#include "src/app/resolution_tier.h"

#include "base/ascii.h"

namespace kivora::app {

uint32_t parse_resolution_tier(std::string_view text) {
  text = base::trim_ascii_whitespace(text);
  for (auto [label, tier] : {std::pair{"1K", 1u}, std::pair{"2K", 2u}, std::pair{"4K", 4u}}) {
    if (base::equal_ignoring_ascii_case(text, label)) return tier;
  }
  return 0;
}

uint32_t resolution_unit_cost(std::string_view text) { return base::equal_ignoring_ascii_case(base::trim_ascii_whitespace(text), "4K") ? 3 : 1; }

}  // namespace kivora::app

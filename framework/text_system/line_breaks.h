#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace brix {

// Replaces `out` with the byte offsets after 0 where the Unicode line breaking algorithm
// (strict line-break rules, normal word breaking) allows a line to begin, ascending; the
// text's length is among them for a text that is not empty.
void find_line_break_opportunities(std::string_view text, std::vector<size_t>& out);

}  // namespace brix

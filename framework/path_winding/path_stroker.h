#pragma once

#include <optional>
#include <vector>

#include "framework/path_winding/path_command.h"

namespace brix {

struct StrokeStyle;

// The outline of the path's stroke as closed subpaths to fill with the non-zero rule; nothing
// when there is nothing to outline (no segment of any length, a width that is not a positive
// finite number). Open subpaths get caps, closed ones a join where they meet.
std::optional<std::vector<PathCommand>> stroke_outline(const std::vector<PathCommand>& path,
                                                       const StrokeStyle& style);

}  // namespace brix

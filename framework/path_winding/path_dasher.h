#pragma once

#include <vector>

#include "framework/path_winding/path_command.h"

namespace brix {

// Cuts the path into its dashes, open subpaths of lines, with the pattern starting afresh at
// phase 0 on every subpath. Curves are followed within 1/8 of a path unit. The dash lengths
// must be non-negative with a positive, finite sum.
std::vector<PathCommand> dash_path(const std::vector<PathCommand>& path, const std::vector<float>& dashes);

}  // namespace brix

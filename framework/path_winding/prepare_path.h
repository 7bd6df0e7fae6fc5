#pragma once

#include "framework/path_winding/vector_path.h"
#include "framework/support/rc.h"

namespace brix::path_winding {

// The path's prepared geometry at the window's scale, from this thread's caches when the same
// path, or the same shape at another whole-pixel position, was prepared before.
Rc<PreparedPath> prepare_path(const VectorPath& path, float scale);

}  // namespace brix::path_winding

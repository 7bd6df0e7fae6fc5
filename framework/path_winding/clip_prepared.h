#pragma once

#include "framework/path_winding/prepared_path.h"
#include "framework/support/rc.h"

namespace brix::path_winding {

// The part of a prepared path that a content mask (in device pixels) can show: the path itself
// when every tile reaches into the mask, else a new path of only the tiles that do, in their
// order, with the curves they read. The bounds stay the path's own.
Rc<PreparedPath> clip_prepared(const Rc<PreparedPath>& prepared, const Bounds<float>& mask);

}  // namespace brix::path_winding

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/path_winding/prepared_path.h"

namespace brix {

// A built path as painting receives it: monotonic curve pieces in logical pixels and the fill
// rule. The curve array is shared and never changes; its address is the path's identity for
// the caches in front of the winding computation.
struct VectorPath {
  std::shared_ptr<const std::vector<PathCurve>> curves;
  uint8_t fill = 0;  // 0 non-zero winding, anything else even-odd

  size_t curve_count() const { return curves ? curves->size() : 0; }
};

}  // namespace brix

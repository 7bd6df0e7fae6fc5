#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// A box without children: its content is what its measure function says (nothing without one).
LayoutOutput layout_leaf(LayoutContext& context, NodeId id, const LayoutInput& input);
ContentSizes leaf_intrinsic(LayoutContext& context, NodeId id);

}  // namespace flexbox

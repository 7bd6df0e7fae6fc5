#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS block flow: children stacked top to bottom, adjoining vertical margins collapsed.
LayoutOutput layout_block(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
ContentSizes block_intrinsic(LayoutContext& context, NodeId id);

}  // namespace flexbox

#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// Lays out a root as a block-level box of a containing block the size of `available`.
void layout_root(LayoutContext& context, NodeId root, AvailableSize available);

}  // namespace flexbox

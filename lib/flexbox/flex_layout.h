#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS flexbox: items sized along the main axis by their flex factors, in one or more lines.
LayoutOutput layout_flex(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
ContentSizes flex_intrinsic(LayoutContext& context, NodeId id);

}  // namespace flexbox

#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS flexbox: items sized along the main axis by their flex factors, in one or more lines.
LayoutOutput layout_flex(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
float flex_content_width(LayoutContext& context, NodeId id, ContentWidth which);

}  // namespace flexbox

#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS block flow: children stacked top to bottom, adjoining vertical margins collapsed.
LayoutOutput layout_block(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
float block_content_width(LayoutContext& context, NodeId id, ContentWidth which, const ContentBase& base);
// Whether a block holds boxes of a percentage height or height limit whose widths a height it
// is stretched to gives: through their ratios, or through what their content makes of it.
bool block_width_follows_height(LayoutContext& context, NodeId id);
// The content width of a block whose content box a stretch made `inner_height` tall.
float block_width_at_height(LayoutContext& context, NodeId id, ContentWidth which, float inner_height);

}  // namespace flexbox

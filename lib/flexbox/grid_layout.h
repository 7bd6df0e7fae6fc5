#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS grid: items placed on rows and columns of tracks sized from their templates.
LayoutOutput layout_grid(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
float grid_content_width(LayoutContext& context, NodeId id, ContentWidth which, const ContentBase& base);
// Whether a grid holds items with a ratio, whose widths a height it is stretched to can give.
bool grid_width_follows_height(LayoutContext& context, NodeId id);
// The content width of a grid whose content box a stretch made `inner_height` tall.
float grid_width_at_height(LayoutContext& context, NodeId id, ContentWidth which, float inner_height);

}  // namespace flexbox

#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS grid: items placed on rows and columns of tracks sized from their templates.
LayoutOutput layout_grid(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
float grid_content_width(LayoutContext& context, NodeId id, ContentWidth which,
                         std::optional<float> containing_height);

}  // namespace flexbox

#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS block flow: children stacked top to bottom, adjoining vertical margins collapsed.
LayoutOutput layout_block(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
float block_content_width(LayoutContext& context, NodeId id, ContentWidth which,
                          std::optional<float> containing_height);

}  // namespace flexbox

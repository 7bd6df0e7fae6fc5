#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// A box without children: its content is what its measure function says (nothing without one).
// `resolved` is its box and limits in the input's containing block.
LayoutOutput layout_leaf(LayoutContext& context, NodeId id, const LayoutInput& input, const ResolvedBox& resolved);
float leaf_content_width(LayoutContext& context, NodeId id, ContentWidth which);

}  // namespace flexbox

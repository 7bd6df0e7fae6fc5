#pragma once

#include "lib/flexbox/layout_context.h"

namespace flexbox {

// CSS flexbox: items sized along the main axis by their flex factors, in one or more lines.
LayoutOutput layout_flex(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform);
float flex_content_width(LayoutContext& context, NodeId id, ContentWidth which, const ContentBase& base);
// Whether width_at_height can give the box a width of its own.
bool width_follows_height(LayoutContext& context, NodeId id);
// The content width of a box laid out at a border-box height it was stretched to, when that
// height changes it: a row, whose items' percentage heights resolve against it (and, on a
// single line, whose stretched items with ratios take their widths from it), a wrapping column, whose lines break at
// it, a grid holding items with ratios, or a block holding boxes of percentage heights that give them widths. Nothing
// for other boxes. The box's percentage padding resolves against `containing_width` where it is known.
std::optional<float> width_at_height(LayoutContext& context, NodeId id, ContentWidth which, float height,
                                     std::optional<float> containing_width = std::nullopt);

}  // namespace flexbox

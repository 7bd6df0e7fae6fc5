#include "lib/flexbox/root_layout.h"

#include "lib/flexbox/box_model.h"

namespace flexbox {

void layout_root(LayoutContext& context, NodeId root, AvailableSize available) {
  const Style& style = context.style(root);
  if (style.display == Display::None) {
    context.hide(root);
    return;
  }
  // Sized by its content, the root sits in a block as wide as its contribution (its own
  // percentages left out), and then resolves them against that block's width.
  if (!available.width.is_definite()) {
    ContentWidth which = available.width.kind == AvailableSpace::Kind::MinContent ? ContentWidth::Min : ContentWidth::Max;
    available.width = AvailableSpace::definite(inline_contribution(context, root, which, available.height.as_definite()));
  }
  Size<std::optional<float>> containing_block{available.width.value, available.height.as_definite()};
  BoxModel box = resolve_box(style, containing_block.width);
  SizeLimits limits = resolve_limits(style, containing_block, box);
  Edges<float> margin = resolve_edges(style.margin, containing_block.width);

  std::optional<float> width = resolve(style.size.width, containing_block.width);
  if (!width) width = width_from_height(context, root, box, limits, containing_block.height);
  if (!width) {
    width = std::max(available.width.value - margin.left - margin.right, ratio_min_width(context, root, box, limits));
    transfer_height_limits(style, containing_block, limits);
  }
  LayoutInput input;
  input.width = clamp_size(*width, limits.min_width, limits.max_width);
  input.containing_block = containing_block;
  Point<float> offset = relative_offset(style, containing_block);
  LayoutOutput output = context.layout(root, input, true);
  context.place(root, {margin.left + offset.x, margin.top + offset.y}, output.size);
}

}  // namespace flexbox

#include "lib/flexbox/root_layout.h"

#include "lib/flexbox/box_model.h"

namespace flexbox {

void layout_root(LayoutContext& context, NodeId root, AvailableSize available) {
  const Style& style = context.style(root);
  if (style.display == Display::None) {
    context.hide(root);
    return;
  }
  Size<std::optional<float>> containing_block{available.width.as_definite(),
                                              available.height.as_definite()};
  BoxModel box = resolve_box(style, containing_block.width);
  SizeLimits limits = resolve_limits(style, containing_block, box);
  Edges<float> margin = resolve_edges(style.margin, containing_block.width);

  std::optional<float> width = resolve(style.size.width, containing_block.width);
  if (!width) width = width_from_height(context, root, box, limits, containing_block.height);
  if (!width) {
    switch (available.width.kind) {
      case AvailableSpace::Kind::Definite:
        width = available.width.value - margin.left - margin.right;
        break;
      case AvailableSpace::Kind::MinContent:
        width = context.content_width(root, ContentWidth::Min) + box.inset_width();
        break;
      case AvailableSpace::Kind::MaxContent:
        width = context.content_width(root, ContentWidth::Max) + box.inset_width();
        break;
    }
    width = std::max(*width, ratio_min_width(context, root, box, limits));
    transfer_height_limits(style, containing_block, limits);
  }
  LayoutInput input;
  input.width = clamp_size(*width, limits.min_width, limits.max_width);
  input.containing_block = containing_block;
  // Sized by its content, the root is as wide as the room around it: its own percentages
  // resolve against that width once it is known.
  if (!containing_block.width) input.containing_block.width = input.width + margin.left + margin.right;
  Point<float> offset = relative_offset(style, containing_block);
  LayoutOutput output = context.layout(root, input, true);
  context.place(root, {margin.left + offset.x, margin.top + offset.y}, output.size);
}

}  // namespace flexbox

#include "lib/flexbox/leaf_layout.h"

#include "lib/flexbox/box_model.h"

namespace flexbox {

LayoutOutput layout_leaf(LayoutContext& context, NodeId id, const LayoutInput& input, const ResolvedBox& resolved) {
  const Style& style = context.style(id);
  const BoxModel& box = resolved.box;
  const SizeLimits& limits = resolved.limits;
  context.note_leaf_box(id, box, input.containing_block.width);
  float content_height = 0;
  LayoutOutput output;
  if (context.has_measure(id)) {
    float content_width = std::max(input.width - box.inset_width(), 0.0f);
    if (height_needs_content(style, input)) {
      Measurement measured = context.measure(id, {content_width, std::nullopt},
                                             {AvailableSpace::definite(content_width), AvailableSpace::max_content()});
      content_height = measured.size.height;
      if (measured.first_baseline) output.first_baseline = box.top() + *measured.first_baseline;
    } else {
      // The style fixes the height, but where the first line sits is still the content's to say.
      float height = final_height(style, input, box, limits, box.inset_height());
      float content = std::max(height - box.inset_height(), 0.0f);
      Measurement measured = context.measure(
          id, {content_width, content}, {AvailableSpace::definite(content_width), AvailableSpace::definite(content)});
      if (measured.first_baseline) output.first_baseline = box.top() + *measured.first_baseline;
    }
  }
  output.size = {input.width,
                 final_height(style, input, box, limits, content_height + box.inset_height())};
  // An empty block in a block flow lets the margins above and below it meet; an empty flex
  // container still starts a formatting context of its own, and content keeps them apart.
  output.collapses_through = input.in_block_flow && style.display == Display::Block && !context.has_measure(id) &&
                             output.size.height == 0 &&
                             box.inset_height() == 0 && !is_scroll_container(style) &&
                             style.position != Position::Absolute;
  return output;
}

float leaf_content_width(LayoutContext& context, NodeId id, ContentWidth which) {
  if (!context.has_measure(id)) return 0;
  AvailableSpace width = which == ContentWidth::Min ? AvailableSpace::min_content() : AvailableSpace::max_content();
  return std::max(context.measure(id, {std::nullopt, std::nullopt}, {width, AvailableSpace::max_content()}).size.width,
                  0.0f);
}

}  // namespace flexbox

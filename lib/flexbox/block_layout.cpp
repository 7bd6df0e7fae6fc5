#include "lib/flexbox/block_layout.h"

#include <vector>

#include "lib/flexbox/absolute_layout.h"
#include "lib/flexbox/alignment.h"
#include "lib/flexbox/box_model.h"
#include "lib/flexbox/flex_layout.h"

namespace flexbox {

namespace {

struct ChildBox {
  float width = 0;
  float margin_left = 0;
  Edges<float> margin;
};

// Width and horizontal margins of an in-flow block child in a content box `available` wide.
ChildBox size_child(LayoutContext& context, NodeId id, float available, Size<std::optional<float>> containing_block) {
  const Style& style = context.style(id);
  BoxModel box = resolve_box(style, available);
  SizeLimits limits = resolve_limits(style, containing_block, box);
  ChildBox child;
  child.margin = resolve_edges(style.margin, available);
  // A justify-self other than stretch shrinks the box to fit its content and aligns it.
  bool aligned = style.justify_self && *style.justify_self != AlignItems::Stretch;
  std::optional<float> width = resolve(style.size.width, available);
  if (!width) width = width_from_height(context, id, box, limits, containing_block.height);
  if (!width) {
    float room = available - child.margin.left - child.margin.right;
    width = aligned ? fit_content_width(context, id, box, limits, room)
                    : std::max(room, ratio_min_width(context, id, box, limits));
    transfer_height_limits(style, containing_block, limits);
  }
  child.width = clamp_size(*width, limits.min_width, limits.max_width);

  float free = available - child.width - child.margin.left - child.margin.right;
  bool left_auto = style.margin.left.is_auto();
  bool right_auto = style.margin.right.is_auto();
  if (free > 0 && left_auto && right_auto) {
    child.margin.left = free / 2;
  } else if (free > 0 && left_auto) {
    child.margin.left = free;
  } else if (aligned && !left_auto && !right_auto) {
    // Auto margins win over the alignment; an overflowing box may start before the content box.
    child.margin.left += align_offset(*style.justify_self, free);
  }
  child.margin_left = child.margin.left;
  return child;
}

}  // namespace

LayoutOutput layout_block(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform) {
  const Style& style = context.style(id);
  BoxModel box = resolve_box(style, input.containing_block.width);
  SizeLimits limits = resolve_limits(style, input.containing_block, box);
  float content_width = std::max(input.width - box.inset_width(), 0.0f);
  std::optional<float> own_height = percent_base_height(style, input, box, limits);
  Size<std::optional<float>> child_block{content_width, std::nullopt};
  if (own_height) child_block.height = std::max(*own_height - box.inset_height(), 0.0f);

  // A box in its parent's block flow lets its children's margins through unless it starts a
  // formatting context of its own.
  bool own_context = !input.in_block_flow || is_scroll_container(style) || style.position == Position::Absolute;
  bool top_joins = !own_context && box.padding.top == 0 && box.border.top == 0;

  LayoutOutput output;
  float cursor = box.top();
  MarginStrut strut;
  bool at_top = top_joins;  // nothing placed yet, margins still join this box's top margin
  struct Deferred {
    NodeId id;
    float static_y;
  };
  std::vector<Deferred> absolutes;

  context.for_each_child(id, [&](NodeId child) {
    const Style& child_style = context.style(child);
    if (child_style.display == Display::None || child_style.position == Position::Absolute) {
      if (!perform) {
        context.forgo_recording(id);
      } else if (child_style.display == Display::None) {
        context.hide(child);
      } else {
        absolutes.push_back({child, at_top ? cursor : cursor + strut.resolve()});
      }
      return;
    }
    if (uses_containing_height(child_style)) output.height_feeds_children = true;
    ChildBox sized = size_child(context, child, content_width, child_block);
    LayoutInput child_input;
    child_input.width = sized.width;
    child_input.containing_block = child_block;
    child_input.in_block_flow = true;
    LayoutOutput child_output = context.layout(child, child_input, false);

    strut.add(sized.margin.top);
    if (child_output.top_collapses || child_output.collapses_through) strut.add(child_output.top_through);
    float x = box.left() + sized.margin_left;
    if (child_output.collapses_through) {
      // An empty box sits where its top margin, but not yet its bottom one, puts it.
      context.place_child(id, child, {x, at_top ? cursor : cursor + strut.resolve()}, child_input, child_output.size,
                          child_block, perform);
      strut.add(sized.margin.bottom);
      strut.add(child_output.bottom_through);
      return;
    }
    float y;
    if (at_top) {
      y = cursor;
      output.top_through = strut;
      output.top_collapses = true;
      at_top = false;
    } else {
      y = cursor + strut.resolve();
    }
    context.place_child(id, child, {x, y}, child_input, child_output.size, child_block, perform);
    if (!output.first_baseline && child_output.first_baseline) output.first_baseline = y + *child_output.first_baseline;
    cursor = y + child_output.size.height;
    strut = MarginStrut{};
    strut.add(sized.margin.bottom);
    if (child_output.bottom_collapses) strut.add(child_output.bottom_through);
  });

  bool bottom_open = !own_context && box.padding.bottom == 0 && box.border.bottom == 0 && box.scrollbar.height == 0 &&
                     height_needs_content(style, input);
  // A box sized by its aspect ratio holds its last margin back, yet leaves it out of the
  // content height its automatic minimum follows.
  bool ratio_sized = style.aspect_ratio && *style.aspect_ratio > 0;
  bool bottom_may_join = bottom_open && !ratio_sized;
  float content_end = (at_top || bottom_open) ? cursor : cursor + strut.resolve();
  // Negative margins can pull the content's end above its start; the content is then empty.
  float content_height = std::max(content_end - box.top(), 0.0f);
  output.size = {input.width, final_height(style, input, box, limits, content_height + box.inset_height())};
  bool height_from_content = output.size.height == content_height + box.inset_height();

  if (at_top) {
    // No child with a border box was placed: the children's margins all join this box's top
    // margin, and an empty box lets its own bottom margin join them as well.
    bool empty = top_joins && bottom_may_join && output.size.height == 0;
    if (empty) {
      output.collapses_through = true;
      output.top_through = strut;
    } else if (top_joins) {
      output.top_collapses = true;
      output.top_through = strut;
    }
  } else if (bottom_may_join && height_from_content) {
    // (A minimum height that made the box taller keeps the last margin inside.)
    output.bottom_collapses = true;
    output.bottom_through = strut;
  }

  if (perform) {
    context.set_box(id, box.padding, box.border);
    for (const Deferred& absolute : absolutes) {
      StaticPosition position{{box.left(), absolute.static_y}, {content_width, 0}, {0, 0}};
      layout_absolute_child(context, id, absolute.id, padding_area(box, output.size), position);
    }
  }
  return output;
}

namespace {

// The widest contribution of the in-flow children, which resolve percentage heights against
// `child_height`.
float widest_child(LayoutContext& context, NodeId id, ContentWidth which, std::optional<float> child_height) {
  float width = 0;
  context.for_each_child(id, [&](NodeId child) {
    const Style& style = context.style(child);
    if (style.display == Display::None || style.position == Position::Absolute) return;
    width = std::max(width, inline_contribution(context, child, which, child_height));
  });
  return width;
}

}  // namespace

float block_content_width(LayoutContext& context, NodeId id, ContentWidth which, const ContentBase& base) {
  return widest_child(context, id, which, intrinsic_child_height(context.style(id), base));
}

bool block_width_follows_height(LayoutContext& context, NodeId id) {
  bool any = false;
  context.for_each_child(id, [&](NodeId child) {
    const Style& s = context.style(child);
    auto percent = [](const Dimension& d) { return d.kind == Dimension::Kind::Percent; };
    bool percent_height = percent(s.size.height) || percent(s.min_size.height) || percent(s.max_size.height);
    // A box whose percentage height the block's gives it may widen with that height itself.
    any = any || (percent_height && ((s.aspect_ratio && *s.aspect_ratio > 0) || width_follows_height(context, child)));
  });
  return any;
}

float block_width_at_height(LayoutContext& context, NodeId id, ContentWidth which, float inner_height) {
  return widest_child(context, id, which, inner_height);
}

}  // namespace flexbox

#include "lib/flexbox/flex_layout.h"

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "lib/flexbox/absolute_layout.h"
#include "lib/flexbox/alignment.h"
#include "lib/flexbox/block_layout.h"
#include "lib/flexbox/box_model.h"
#include "lib/flexbox/flex_item.h"
#include "lib/flexbox/grid_layout.h"

namespace flexbox {

namespace {

// Lengths that should meet exactly (items filling a line, say, one a percentage of a width)
// can miss by a float rounding: this close they count as meeting.
constexpr float kRounding = 0.001f;

bool is_row(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }

// The items of a row side by side (or, wrapping, the widest one), as its min-content or
// max-content width counts them; `line_height` is the inner height a single line is known to have.
float row_width(LayoutContext& context, NodeId id, ContentWidth which, std::optional<float> line_height);
bool is_wrapping_column(LayoutContext& context, NodeId id);
bool is_reverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }

class FlexAlgorithm {
 public:
  FlexAlgorithm(LayoutContext& context, NodeId id, const LayoutInput& input)
      : context_(context),
        id_(id),
        input_(input),
        style_(context.style(id)),
        row_(is_row(style_.flex_direction)),
        reverse_(is_reverse(style_.flex_direction)),
        wrap_reverse_(style_.flex_wrap == FlexWrap::WrapReverse),
        multi_line_(style_.flex_wrap != FlexWrap::NoWrap),
        buffers_(context.flex_buffers()),
        items_((*buffers_).items),
        lines_((*buffers_).lines),
        absolutes_((*buffers_).absolutes) {}

  LayoutOutput run(bool perform);

 private:
  // Main- and cross-axis views of physical values.
  float main_of(Size<float> s) const { return row_ ? s.width : s.height; }
  float cross_of(Size<float> s) const { return row_ ? s.height : s.width; }
  float main_start(const Edges<float>& e) const { return row_ ? e.left : e.top; }
  float main_end(const Edges<float>& e) const { return row_ ? e.right : e.bottom; }
  float cross_start(const Edges<float>& e) const { return row_ ? e.top : e.left; }
  float cross_end(const Edges<float>& e) const { return row_ ? e.bottom : e.right; }
  float main_margins(const FlexItem& item) const { return main_start(item.margin) + main_end(item.margin); }
  float cross_margins(const FlexItem& item) const { return cross_start(item.margin) + cross_end(item.margin); }
  bool main_start_auto(const FlexItem& item) const {
    return (row_ ? item.style->margin.left : item.style->margin.top).is_auto();
  }
  bool main_end_auto(const FlexItem& item) const {
    return (row_ ? item.style->margin.right : item.style->margin.bottom).is_auto();
  }
  bool cross_start_auto(const FlexItem& item) const {
    return (row_ ? item.style->margin.top : item.style->margin.left).is_auto();
  }
  bool cross_end_auto(const FlexItem& item) const {
    return (row_ ? item.style->margin.bottom : item.style->margin.right).is_auto();
  }

  // Self-alignment along the cross axis in physical terms: wrap-reverse turns the lines'
  // cross-start to the bottom (or right), while start and end keep to the writing direction.
  AlignItems physical_cross(AlignItems align) const {
    if (!wrap_reverse_) return align;
    switch (align) {
      case AlignItems::FlexStart:
      case AlignItems::Stretch:
      case AlignItems::Baseline:
        return AlignItems::FlexEnd;
      case AlignItems::FlexEnd:
        return AlignItems::FlexStart;
      default:
        return align;
    }
  }
  void collect_items(bool perform);
  void size_item(FlexItem& item);
  void break_lines();
  // Sized by its content alone, a wrapping column still breaks its lines at the height its style
  // or its ratio gives it (inner): its content height is then its longest line's. A percentage
  // height does not count there: it has nothing to resolve against while the content is sized.
  std::optional<float> own_height_for_lines() const {
    if (row_ || !multi_line_ || !input_.content_height) return std::nullopt;
    std::optional<float> h = style_.size.height.kind == Dimension::Kind::Percent
                                 ? std::nullopt
                                 : resolve(style_.size.height, input_.containing_block.height);
    if (!h && style_.aspect_ratio && *style_.aspect_ratio > 0) h = input_.width / *style_.aspect_ratio;
    if (!h) return std::nullopt;
    return std::max(clamp_size(*h, limits_.min_height, limits_.max_height) - box_.inset_height(), 0.0f);
  }
  // The items of one line, held where the loops over them need not look the vector up again.
  std::span<FlexItem> items_of(const FlexLine& line) { return {items_.data() + line.begin, line.end - line.begin}; }
  void resolve_flexible_lengths(FlexLine& line, float main_size);
  LayoutInput item_input(const FlexItem& item, bool final) const;
  void measure_cross(FlexItem& item);
  // A column item whose width follows its flexed height: through its aspect ratio, or through
  // what its content makes of that height.
  void follow_height(FlexItem& item);
  // The content widths of a column item at the height it flexed to, where that height changes
  // them.
  std::optional<ContentSizes> sizes_at_height(const FlexItem& item);
  // The content widths of a column item before its height is known, or where the height it
  // flexed to is no definite one: its own height left aside, as the flexed height replaces it
  // (a box inside gets no height to resolve a percentage against).
  ContentSizes sizes_before_flexing(const FlexItem& item) {
    return context_.intrinsic(item.id, ContentBase{std::nullopt, false});
  }
  // How far a baseline-aligned item's baseline sits from its margin box's cross-start edge.
  float ascent(const FlexItem& item) const;
  void size_lines();
  void align_lines();
  void align_items_in(FlexLine& line);
  void justify(FlexLine& line, float main_size);
  // The container's first baseline; `placed` says the items were laid out for good already.
  std::optional<float> baseline(bool placed);
  void place_items(bool perform);
  void place_absolutes(Size<float> size);

  LayoutContext& context_;
  NodeId id_;
  const LayoutInput& input_;
  const Style& style_;
  bool row_, reverse_, wrap_reverse_, multi_line_;

  BoxModel box_;
  SizeLimits limits_;
  float inner_width_ = 0;
  std::optional<float> inner_height_;
  Size<std::optional<float>> child_block_;
  float main_gap_ = 0, cross_gap_ = 0;
  std::optional<float> inner_main_;
  float available_main_ = kInfinity;
  float used_main_ = 0;    // inner main size once lines are sized
  float inner_cross_ = 0;  // inner cross size once the container is sized
  bool height_feeds_children_ = false;

  ScratchStack<FlexBuffers>::Lease buffers_;
  std::vector<FlexItem>& items_;
  std::vector<FlexLine>& lines_;
  std::vector<NodeId>& absolutes_;
};

void FlexAlgorithm::collect_items(bool perform) {
  items_.reserve(context_.child_count(id_));
  context_.for_each_child(id_, [&](NodeId child) {
    const Style& style = context_.style(child);
    if (style.display == Display::None || style.position == Position::Absolute) {
      if (!perform) context_.forgo_recording(id_);
      if (style.display == Display::None) {
        if (perform) context_.hide(child);
      } else {
        absolutes_.push_back(child);
      }
      return;
    }
    if (uses_containing_height(style)) height_feeds_children_ = true;
    FlexItem& item = items_.emplace_back();
    item.id = child;
    item.style = &style;
    item.align = style.align_self.value_or(style_.align_items.value_or(AlignItems::Stretch));
  });
  for (FlexItem& item : items_) size_item(item);
}

void FlexAlgorithm::size_item(FlexItem& item) {
  const Style& s = *item.style;
  item.box = resolve_box(s, inner_width_);
  item.limits = resolve_limits(s, child_block_, item.box);
  item.margin = resolve_edges(s.margin, inner_width_);
  item.main_least = row_ ? item.box.least_width() : item.box.least_height();
  bool cross_auto_margin = cross_start_auto(item) || cross_end_auto(item);
  Dimension main_size = row_ ? s.size.width : s.size.height;
  std::optional<float> ratio;
  if (s.aspect_ratio && *s.aspect_ratio > 0) ratio = *s.aspect_ratio;

  // The cross size known before the main size: a row item's specified height, a column
  // item's width (specified, stretched across the line, or shrunk to fit).
  bool stretches = item.align == AlignItems::Stretch && !cross_auto_margin && !multi_line_;
  bool cross_from_main = false;  // a column item's width its own height gives through its ratio
  if (row_) {
    if (auto h = resolve(s.size.height, child_block_.height)) {
      item.definite_cross = clamp_size(*h, item.limits.min_height, item.limits.max_height);
    } else if (ratio && stretches && child_block_.height) {
      // A single line of definite height stretches the item to a definite height, which its
      // ratio turns into a width (a height flexed in a column of indefinite height is no
      // definite height).
      item.definite_cross = clamp_size(*child_block_.height - item.margin.top - item.margin.bottom,
                                       item.limits.min_height, item.limits.max_height);
    }
  } else {
    std::optional<float> w = resolve(s.size.width, inner_width_);
    float available = inner_width_ - item.margin.left - item.margin.right;
    // Stretching across a single line wins over the ratio, and so does a flex basis: the
    // height it replaces gives no width.
    if (!w && !stretches && s.flex_basis.is_auto()) {
      w = width_from_height(context_, item.id, item.box, item.limits, child_block_.height);
      cross_from_main = w.has_value();
    }
    if (!w) {
      if (stretches) {
        w = available;
        item.stretched = true;
      } else {
        // A percentage minimum height, though it holds the item's height, gives its ratio no
        // least width here.
        SizeLimits width_limits = ratio && s.min_size.height.kind == Dimension::Kind::Percent
                                      ? resolve_limits(s, {inner_width_, std::nullopt}, item.box)
                                      : item.limits;
        w = fit_content_width(context_, item.id, item.box, width_limits, available, sizes_before_flexing(item));
      }
    }
    item.definite_cross = clamp_size(*w, item.limits.min_width, item.limits.max_width);
    // A width limit that held the width makes it the limit's, no longer the height's.
    if (*item.definite_cross != *w) cross_from_main = false;
    item.cross = *item.definite_cross;
  }

  // A row item stretched to a definite height knows that height when its content's widths are found.
  bool stretched_to_height = row_ && stretches && !ratio && s.size.height.is_auto() && child_block_.height;
  auto content_width = [&](ContentWidth which) {
    // (Its own height limits, which may be percentages of the container's, hold the stretch.)
    if (stretched_to_height)
      if (auto width = width_at_height(context_, item.id, which,
                                       clamp_size(*child_block_.height - item.margin.top - item.margin.bottom,
                                                  item.limits.min_height, item.limits.max_height),
                                       inner_width_))
        return *width;
    // A percentage height that resolves against the container's gives the content its height.
    return context_.content_width(item.id, which, child_block_.height);
  };
  // A row item with a ratio and no height to take its width from is no wider, sized by its
  // content, than its height limits allow through the ratio: in its base size and, whatever
  // its own width, in its automatic minimum.
  float content_cap = kInfinity;
  if (row_ && ratio && !item.definite_cross)
    content_cap = ratio_content_cap(context_, item.id, item.box, item.limits, child_block_);
  // A column item's content laid out at a width to find the height it needs there.
  auto column_content_layout = [&](float width) {
    LayoutInput in;
    in.width = width;
    in.containing_block = child_block_;
    in.content_height = true;
    ResolvedBox resolved{item.box, item.limits};
    return context_.layout(item.id, in, false, &resolved);
  };
  std::optional<float> content_size;
  auto content_main = [&]() -> float {
    if (content_size) return *content_size;
    if (row_) {
      content_size = std::min(std::max(content_width(ContentWidth::Max) + item.box.inset_width(),
                                       ratio_min_width(context_, item.id, item.box, item.limits)),
                              content_cap);
    } else {
      LayoutOutput out = column_content_layout(*item.definite_cross);
      content_size = out.size.height;
      if (!out.height_feeds_children) item.content_layout_width = *item.definite_cross;
    }
    return *content_size;
  };
  auto transferred = [&](float cross) { return row_ ? cross * *ratio : cross / *ratio; };

  // Flex base size.
  Dimension basis = s.flex_basis.is_auto() ? main_size : s.flex_basis;
  // Percentages resolve against the size children may use, which a column laid out in a height
  // it cannot promise to its children does not give.
  std::optional<float> main_base = row_ ? std::optional<float>(inner_width_) : child_block_.height;
  std::optional<float> base = resolve(basis, main_base);
  if (!base && ratio && item.definite_cross) base = transferred(*item.definite_cross);
  item.definite_base = base.has_value();
  if (!base) base = content_main();
  // The content box cannot be negative, so neither can the base size drop below the box's
  // padding and border.
  item.base = std::max(*base, item.main_least);

  // Minimum and maximum main sizes; an automatic minimum keeps the content from overflowing.
  std::optional<float> max_main = row_ ? item.limits.max_width : item.limits.max_height;
  item.max_main = max_main.value_or(kInfinity);
  Dimension min_style = row_ ? s.min_size.width : s.min_size.height;
  float min_main = 0;
  if (auto m = resolve(min_style, main_base)) {
    min_main = *m;
  } else if (min_style.is_auto() && content_minimum_along(s, row_ ? s.overflow.x : s.overflow.y)) {
    float content;
    if (ratio && item.definite_cross && row_) {
      // The item's content, laid out at that height, can make it wider than its ratio would.
      std::optional<float> at_height =
          width_at_height(context_, item.id, ContentWidth::Min, *item.definite_cross, inner_width_);
      content =
          std::max(transferred(*item.definite_cross),
                   at_height.value_or(context_.content_width(item.id, ContentWidth::Min)) + item.box.inset_width());
    } else if (ratio && item.definite_cross && !cross_from_main) {
      // The content can make it taller than its ratio, unless its height is a percentage with
      // nothing to resolve against: that keeps to the ratio.
      content = transferred(*item.definite_cross);
      if (s.size.height.is_auto() || resolve(s.size.height, main_base)) content = std::max(content, content_main());
    } else if (ratio && cross_from_main) {
      // Its width came from its own height, which its content size leaves aside: the ratio
      // turns the width it would fit to into the height its content needs, and its content
      // laid out at that width can need more.
      float fit = clamp_size(fit_content_width(context_, item.id, item.box, item.limits,
                                               inner_width_ - item.margin.left - item.margin.right),
                             item.limits.min_width, item.limits.max_width);
      content = std::max(transferred(fit), column_content_layout(fit).size.height);
    } else if (row_) {
      content = std::min(std::max(content_width(ContentWidth::Min) + item.box.inset_width(),
                                  ratio_min_width(context_, item.id, item.box, item.limits)),
                         content_cap);
    } else {
      content = content_main();
    }
    // In a column, a box with a ratio needs no more height than its maximum width allows
    // through the ratio (a minimum width above that maximum wins over it).
    if (ratio && !row_ && item.limits.max_width)
      content = std::min(content, transferred(std::max(*item.limits.max_width, item.limits.min_width.value_or(0))));
    content = std::min(content, item.max_main);
    if (auto specified = resolve(main_size, main_base)) content = std::min(content, *specified);
    min_main = content;
  }
  item.min_main = std::max(min_main, item.main_least);
  item.hypothetical = std::max(std::min(item.base, item.max_main), item.min_main);
  item.target = item.hypothetical;
}

void FlexAlgorithm::break_lines() {
  size_t begin = 0;
  float used = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    float outer = items_[i].hypothetical + main_margins(items_[i]);
    if (multi_line_ && i > begin && used + main_gap_ + outer > available_main_ + kRounding) {
      lines_.push_back({begin, i});
      begin = i;
      used = 0;
    }
    used += (i > begin ? main_gap_ : 0) + outer;
  }
  lines_.push_back({begin, items_.size()});
}

void FlexAlgorithm::resolve_flexible_lengths(FlexLine& line, float main_size) {
  float gaps = main_gap_ * static_cast<float>(line.end - line.begin - 1);
  float hypothetical_sum = gaps;
  bool bases_held = true;
  for (const FlexItem& item : items_of(line)) {
    hypothetical_sum += item.hypothetical + main_margins(item);
    bases_held = bases_held && item.base == item.hypothetical;
  }
  // A line its items fill exactly at base sizes their limits keep has no space to share out:
  // every item keeps its hypothetical size (the target size_item gave it), as the loop below
  // would find in one round.
  if (bases_held && hypothetical_sum == main_size) return;
  bool grow = hypothetical_sum < main_size;

  for (FlexItem& item : items_of(line)) {
    float factor = grow ? item.style->flex_grow : item.style->flex_shrink;
    item.frozen = factor == 0 || (grow && item.base > item.hypothetical) || (!grow && item.base < item.hypothetical);
    item.target = item.hypothetical;
  }
  auto free_space = [&]() {
    float used = gaps;
    for (const FlexItem& item : items_of(line)) {
      used += (item.frozen ? item.target : item.base) + main_margins(item);
    }
    return main_size - used;
  };
  float initial_free = free_space();

  for (;;) {
    float factors = 0;
    bool any_unfrozen = false;
    for (const FlexItem& item : items_of(line)) {
      if (item.frozen) continue;
      any_unfrozen = true;
      factors += grow ? item.style->flex_grow : item.style->flex_shrink;
    }
    if (!any_unfrozen) break;
    float free = free_space();
    if (factors < 1 && std::abs(initial_free * factors) < std::abs(free)) free = initial_free * factors;

    float scaled_sum = 0;
    if (!grow)
      for (const FlexItem& item : items_of(line))
        if (!item.frozen) scaled_sum += item.style->flex_shrink * (item.base - item.main_least);
    for (FlexItem& item : items_of(line)) {
      if (item.frozen) continue;
      item.target = item.base;
      if (std::isfinite(free) && free != 0) {
        if (grow && factors > 0) {
          item.target += free * item.style->flex_grow / factors;
        } else if (!grow && scaled_sum > 0) {
          item.target += free * item.style->flex_shrink * (item.base - item.main_least) / scaled_sum;
        }
      }
    }
    float violation = 0;
    for (FlexItem& item : items_of(line)) {
      if (item.frozen) continue;
      item.clamped = std::max(std::min(item.target, item.max_main), item.min_main);
      violation += item.clamped - item.target;
    }
    for (FlexItem& item : items_of(line)) {
      if (item.frozen) continue;
      float c = item.clamped;
      bool freeze = violation == 0 || (violation > 0 && c > item.target) || (violation < 0 && c < item.target);
      item.target = c;
      if (freeze) item.frozen = true;
    }
  }
}

LayoutInput FlexAlgorithm::item_input(const FlexItem& item, bool final) const {
  LayoutInput in;
  in.containing_block = child_block_;
  if (row_) {
    in.width = item.target;
    if (final && item.stretched &&
        !(item.ratio_layout_height && std::abs(*item.ratio_layout_height - item.cross) < kRounding))
      in.height = item.cross;
  } else {
    // A layout for the content height already says all there is to know. A column of a height
    // that is not definite leaves a wrapping column it neither flexed nor widened sized by its
    // content too: its lines break as they did when its content height was found.
    bool unflexed = !item.definite_base && item.target == item.base;
    // One whose flex basis set aside a height of its own breaks its lines at the height it was
    // given instead.
    bool content_sized =
        item.content_layout_width == item.cross ||
        (!child_block_.height && item.definite_cross == item.cross && is_wrapping_column(context_, item.id) &&
         !resolve(item.style->size.height, child_block_.height));
    if (final && content_sized && unflexed) {
      in.width = item.cross;
      in.content_height = true;
      return in;
    }
    in.width = item.cross;
    in.height = item.target;
    // Without a container height its own children may use (a column laid out at a height
    // that was not definite has none), a definite flex basis still makes the height the item
    // flexed to, grown or shrunk, one its children's percentages resolve against.
    if (!child_block_.height) {
      in.indefinite_height = !item.definite_base;
      in.rows_fill_height = in.indefinite_height && final && multi_line_ && item.stretched;
    }
  }
  return in;
}

void FlexAlgorithm::measure_cross(FlexItem& item) {
  LayoutInput in = item_input(item, false);
  // A ratio item stretched to the line's definite height is that tall, whatever its content.
  const Style& s = *item.style;
  if (s.aspect_ratio && *s.aspect_ratio > 0 && s.size.height.is_auto() && item.definite_cross)
    in.height = item.definite_cross;
  // A single line of definite height stretches its items to it whatever their content, so
  // their content does not make a container whose ratio gives that height any taller.
  if (!in.height && !multi_line_ && inner_height_ && s.size.height.is_auto() && item.align == AlignItems::Stretch &&
      !cross_start_auto(item) && !cross_end_auto(item))
    in.height = clamp_size(*inner_height_ - cross_margins(item), item.limits.min_height, item.limits.max_height);
  ResolvedBox resolved{item.box, item.limits};
  LayoutOutput out = context_.layout(item.id, in, false, &resolved);
  item.cross = out.size.height;
  if (!in.height && s.aspect_ratio && *s.aspect_ratio > 0) item.ratio_layout_height = out.size.height;
  item.baseline = out.first_baseline.value_or(out.size.height);
  item.synthesized_baseline = !out.first_baseline;
}

std::optional<ContentSizes> FlexAlgorithm::sizes_at_height(const FlexItem& item) {
  // The height the item flexed to is definite when its flex basis was or the column's own
  // height is: boxes inside that take their widths from a height (ratio items it stretches, a
  // wrapping column's lines) find them at it.
  if (!(item.definite_base || child_block_.height) || !width_follows_height(context_, item.id)) return std::nullopt;
  return ContentSizes{*width_at_height(context_, item.id, ContentWidth::Min, item.target, inner_width_),
                      *width_at_height(context_, item.id, ContentWidth::Max, item.target, inner_width_)};
}

void FlexAlgorithm::follow_height(FlexItem& item) {
  const Style& s = *item.style;
  if (item.stretched || !s.size.width.is_auto()) return;
  if (!s.aspect_ratio || !(*s.aspect_ratio > 0)) {
    // Shrunk to fit its content, it fits again to what its content makes of that height.
    if (auto sizes = sizes_at_height(item)) {
      float available = inner_width_ - item.margin.left - item.margin.right;
      item.cross = clamp_size(fit_content_width(context_, item.id, item.box, item.limits, available, *sizes),
                              item.limits.min_width, item.limits.max_width);
    }
    return;
  }
  float width = item.target * *s.aspect_ratio;
  // With a height of its own the item is no narrower than its content while its minimum width
  // is automatic: its content laid out at the height it flexed to, where that height is definite.
  if (resolve(s.size.height, inner_main_) && s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x)) {
    std::optional<float> least;
    if (item.definite_base || child_block_.height)
      least = width_at_height(context_, item.id, ContentWidth::Min, item.target, inner_width_);
    width =
        std::max(width, least.value_or(context_.content_width(item.id, ContentWidth::Min)) + item.box.inset_width());
  }
  item.cross = clamp_size(width, item.limits.min_width, item.limits.max_width);
}

float FlexAlgorithm::ascent(const FlexItem& item) const {
  // Across a column the items have no text baselines to share: they line up their start edges.
  return cross_start(item.margin) + (row_ ? item.baseline : 0);
}

void FlexAlgorithm::size_lines() {
  for (FlexLine& line : lines_) {
    line.cross = 0;
    line.max_ascent = line.max_descent = -kInfinity;
    for (const FlexItem& item : items_of(line)) {
      float outer = item.cross + cross_margins(item);
      if (item.align == AlignItems::Baseline && !cross_start_auto(item) && !cross_end_auto(item)) {
        line.max_ascent = std::max(line.max_ascent, ascent(item));
        line.max_descent = std::max(line.max_descent, outer - ascent(item));
      } else {
        line.cross = std::max(line.cross, outer);
      }
    }
    if (line.max_ascent == -kInfinity) line.max_ascent = line.max_descent = 0;
    line.cross = std::max(line.cross, line.max_ascent + line.max_descent);
  }
}

void FlexAlgorithm::align_lines() {
  float used = cross_gap_ * static_cast<float>(lines_.size() - 1);
  for (const FlexLine& line : lines_) used += line.cross;
  float free = inner_cross_ - used;
  if (!multi_line_) {
    lines_[0].cross = inner_cross_;
    free = 0;
  } else if (free > 0 && (!style_.align_content || *style_.align_content == AlignContent::Stretch)) {
    float extra = free / static_cast<float>(lines_.size());
    for (FlexLine& line : lines_) line.cross += extra;
    free = 0;
  }
  Distribution d = distribute(style_.align_content, free, lines_.size(), wrap_reverse_);
  float position = d.leading;
  for (FlexLine& line : lines_) {
    line.offset = position;
    position += line.cross + cross_gap_ + d.between;
  }
  if (wrap_reverse_)
    for (FlexLine& line : lines_) line.offset = inner_cross_ - line.offset - line.cross;
}

void FlexAlgorithm::align_items_in(FlexLine& line) {
  for (FlexItem& item : items_of(line)) {
    Dimension cross_size = row_ ? item.style->size.height : item.style->size.width;
    bool start_auto = cross_start_auto(item), end_auto = cross_end_auto(item);
    if (item.align == AlignItems::Stretch && cross_size.is_auto() && !start_auto && !end_auto &&
        (row_ || multi_line_)) {
      item.cross = row_ ? clamp_size(line.cross - cross_margins(item), item.limits.min_height, item.limits.max_height)
                        : clamp_size(line.cross - cross_margins(item), item.limits.min_width, item.limits.max_width);
      item.stretched = true;
    } else if (!row_ && multi_line_ && cross_size.is_auto() && !item.style->aspect_ratio) {
      // Across a line of a wrapping column, an item that fits its content does so within
      // the line's width rather than the container's.
      float available = line.cross - cross_margins(item);
      std::optional<ContentSizes> sizes = sizes_at_height(item);
      item.cross = clamp_size(fit_content_width(context_, item.id, item.box, item.limits, available,
                                                sizes ? *sizes : sizes_before_flexing(item)),
                              item.limits.min_width, item.limits.max_width);
    }
    float free = line.cross - item.cross - cross_margins(item);
    float offset;
    if (start_auto || end_auto) {
      float share = std::max(free, 0.0f) / ((start_auto && end_auto) ? 2.0f : 1.0f);
      // Auto margins keep to the physical edges, whichever way the lines stack.
      offset = start_auto ? share : 0;
    } else if (item.align == AlignItems::Baseline) {
      // The group goes to the lines' cross start, which wrap-reverse turns around.
      float group = line.max_ascent + line.max_descent;
      offset = (wrap_reverse_ ? line.cross - group : 0) + line.max_ascent - ascent(item);
    } else {
      offset = align_offset(physical_cross(item.align), free);
    }
    item.cross_offset = offset + cross_start(item.margin);
  }
}

void FlexAlgorithm::justify(FlexLine& line, float main_size) {
  size_t count = line.end - line.begin;
  float used = main_gap_ * static_cast<float>(count - 1);
  int auto_margins = 0;
  for (const FlexItem& item : items_of(line)) {
    used += item.target + main_margins(item);
    auto_margins += main_start_auto(item) + main_end_auto(item);
  }
  float free = main_size - used;
  Distribution d;
  float auto_share = 0;
  // Auto margins take only positive free space; without it, justify-content applies.
  if (auto_margins > 0 && free > 0) {
    auto_share = free / static_cast<float>(auto_margins);
  } else {
    d = distribute(style_.justify_content, free, count, reverse_);
  }
  float position = d.leading;
  for (FlexItem& item : items_of(line)) {
    float start = main_start(item.margin) + (main_start_auto(item) ? auto_share : 0);
    float end = main_end(item.margin) + (main_end_auto(item) ? auto_share : 0);
    // Positions run from the main-start edge, which a reversed direction puts at the end.
    float before = reverse_ ? end : start;
    float after = reverse_ ? start : end;
    position += before;
    item.main_offset = reverse_ ? main_size - position - item.target : position;
    position += item.target + after + main_gap_ + d.between;
  }
}

std::optional<float> FlexAlgorithm::baseline(bool placed) {
  if (items_.empty()) return std::nullopt;
  const FlexLine& first = lines_[wrap_reverse_ ? lines_.size() - 1 : 0];
  // The items in visual order: a reversed direction shows the line's last item first.
  auto visual = [&](size_t k) -> FlexItem& { return items_[reverse_ ? first.end - 1 - k : first.begin + k]; };
  size_t count = first.end - first.begin;
  FlexItem* chosen = &visual(0);
  // Across a column nothing lines up by baselines: the first item there gives the baseline.
  // Nor does an item whose automatic cross margins align it instead.
  for (size_t k = 0; row_ && k < count; ++k)
    if (visual(k).align == AlignItems::Baseline && !cross_start_auto(visual(k)) && !cross_end_auto(visual(k))) {
      chosen = &visual(k);
      break;
    }
  // A column lays its items out once their sizes are final, and a stretched row item is laid
  // out again at its new height, which moves the baselines of boxes stretched inside it: only
  // the chosen one's baseline is needed, and only now.
  if ((!row_ || chosen->stretched) && !placed) {
    LayoutOutput out = context_.layout(chosen->id, item_input(*chosen, true), false);
    chosen->baseline = out.first_baseline.value_or(out.size.height);
    chosen->synthesized_baseline = !out.first_baseline;
  }
  float line_offset = row_ ? first.offset : 0;
  float item_top = row_ ? box_.top() + line_offset + chosen->cross_offset : box_.top() + chosen->main_offset;
  return item_top + (row_ && chosen->synthesized_baseline ? chosen->cross : chosen->baseline);
}

void FlexAlgorithm::place_items(bool perform) {
  // The content box's corner, read once: the compiler cannot tell that placing a child leaves it.
  const float main_origin = main_of({box_.left(), box_.top()});
  const float cross_origin = cross_of({box_.left(), box_.top()});
  for (FlexLine& line : lines_) {
    for (FlexItem& item : items_of(line)) {
      float main = main_origin + item.main_offset;
      float cross = cross_origin + line.offset + item.cross_offset;
      Point<float> location = row_ ? Point<float>{main, cross} : Point<float>{cross, main};
      Size<float> size = row_ ? Size<float>{item.target, item.cross} : Size<float>{item.cross, item.target};
      LayoutOutput out =
          context_.place_child(id_, item.id, location, item_input(item, true), size, child_block_, perform);
      if ((!row_ || item.stretched) && perform) {
        item.baseline = out.first_baseline.value_or(out.size.height);
        item.synthesized_baseline = !out.first_baseline;
      }
    }
  }
}

void FlexAlgorithm::place_absolutes(Size<float> size) {
  // An absolutely positioned child with automatic insets goes where it would go as the
  // only item of the container.
  Size<float> area{inner_width_, row_ ? inner_cross_ : used_main_};
  float main_fraction = distribute(style_.justify_content, 1, 1, reverse_).leading;
  if (reverse_) main_fraction = 1 - main_fraction;
  Area containing_block = padding_area(box_, size);
  for (NodeId child : absolutes_) {
    const Style& s = context_.style(child);
    AlignItems align = s.align_self.value_or(style_.align_items.value_or(AlignItems::Stretch));
    // Baselines do not apply to a box out of flow: it keeps to the start.
    float cross_fraction = align == AlignItems::Baseline ? 0 : align_offset(physical_cross(align), 1);
    Point<float> fractions =
        row_ ? Point<float>{main_fraction, cross_fraction} : Point<float>{cross_fraction, main_fraction};
    StaticPosition position{{box_.left(), box_.top()}, area, fractions};
    layout_absolute_child(context_, id_, child, containing_block, position);
  }
}

LayoutOutput FlexAlgorithm::run(bool perform) {
  box_ = resolve_box(style_, input_.containing_block.width);
  limits_ = resolve_limits(style_, input_.containing_block, box_);
  inner_width_ = std::max(input_.width - box_.inset_width(), 0.0f);
  if (auto h = definite_height(style_, input_, box_, limits_)) inner_height_ = std::max(*h - box_.inset_height(), 0.0f);
  child_block_ = {inner_width_, std::nullopt};
  if (auto h = percent_base_height(style_, input_, box_, limits_))
    child_block_.height = std::max(*h - box_.inset_height(), 0.0f);
  float column_gap = resolve_or_zero(style_.gap.width, inner_width_);
  float row_gap = resolve_or_zero(style_.gap.height, child_block_.height);
  main_gap_ = row_ ? column_gap : row_gap;
  cross_gap_ = row_ ? row_gap : column_gap;
  inner_main_ = row_ ? std::optional<float>(inner_width_) : inner_height_;
  if (inner_main_) {
    available_main_ = *inner_main_;
  } else if (auto own = own_height_for_lines()) {
    available_main_ = *own;
  } else if (limits_.max_height &&
             !(input_.content_height && style_.max_size.height.kind == Dimension::Kind::Percent)) {
    // A minimum height above the maximum wins over it, here too. Sized by its content alone, a
    // column's percentage maximum height breaks no lines, as its percentage height breaks none.
    available_main_ =
        std::max(clamp_size(*limits_.max_height, limits_.min_height, std::nullopt) - box_.inset_height(), 0.0f);
  }

  collect_items(perform);
  // A column whose height its ratio gives still grows to fit its content, its automatic minimum
  // (a percentage height that has nothing to resolve against is no ratio-given height).
  bool grows_with_content =
      !row_ && inner_main_ && style_.size.height.is_auto() && height_needs_content(style_, input_);
  LayoutOutput output;
  if (!items_.empty()) {
    break_lines();
    float longest = 0;
    if (inner_main_ && !grows_with_content) {
      longest = *inner_main_;
    } else {
      // A column without a definite height is as tall as its longest line, within its limits;
      // one whose height comes from its ratio is at least that tall. Every line flexes in it.
      for (const FlexLine& line : lines_) {
        float main_size = main_gap_ * static_cast<float>(line.end - line.begin - 1);
        for (const FlexItem& item : items_of(line)) main_size += item.hypothetical + main_margins(item);
        longest = std::max(longest, main_size);
      }
      float least = std::max(*limits_.min_height - box_.inset_height(), inner_main_.value_or(0));
      longest = clamp_size(
          longest, least,
          limits_.max_height ? std::optional<float>(*limits_.max_height - box_.inset_height()) : std::nullopt);
    }
    for (FlexLine& line : lines_) resolve_flexible_lengths(line, longest);
    used_main_ = grows_with_content ? longest : inner_main_.value_or(longest);
    if (row_) {
      for (FlexItem& item : items_) measure_cross(item);
    } else {
      for (FlexItem& item : items_) follow_height(item);
    }
    size_lines();
  } else {
    used_main_ = inner_main_.value_or(0);
  }

  float content_cross = cross_gap_ * static_cast<float>(lines_.empty() ? 0 : lines_.size() - 1);
  for (const FlexLine& line : lines_) content_cross += line.cross;
  float content_height = row_ ? content_cross : used_main_;
  output.size = {input_.width, final_height(style_, input_, box_, limits_, content_height + box_.inset_height())};
  inner_cross_ = row_ ? std::max(output.size.height - box_.inset_height(), 0.0f) : inner_width_;
  if (!row_) used_main_ = std::max(output.size.height - box_.inset_height(), 0.0f);

  if (!items_.empty()) {
    align_lines();
    for (FlexLine& line : lines_) {
      justify(line, used_main_);
      align_items_in(line);
    }
  }
  place_items(perform);
  if (perform) {
    context_.set_box(id_, box_.padding, box_.border);
    place_absolutes(output.size);
  }
  output.first_baseline = baseline(perform);
  // A column shares its height out among its items; a row's percentage gaps and items can
  // also take their lengths from it.
  output.height_feeds_children = !row_ || height_feeds_children_ || style_.gap.height.kind == Dimension::Kind::Percent;
  return output;
}

}  // namespace

LayoutOutput layout_flex(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform) {
  return FlexAlgorithm(context, id, input).run(perform);
}

namespace {

// One item as the intrinsic sizing of a row container sees it.
struct IntrinsicItem {
  float min_main = 0;  // border-box limits
  float max_main = kInfinity;
  float contribution = 0;  // to the min-content or max-content width asked for

  float clamp(float size) const { return std::max(std::min(size, max_main), min_main); }
};

// `line_height`: the inner height of a container whose height is its own, which the item's
// percentage heights resolve against and, on a single line, a stretched item with a ratio turns
// into its width.
IntrinsicItem intrinsic_item(LayoutContext& context, NodeId child, ContentWidth which, const Style& container,
                             std::optional<float> line_height) {
  const Style& s = context.style(child);
  BoxModel box = resolve_box(s, std::nullopt);
  SizeLimits limits = resolve_limits(s, {std::nullopt, line_height}, box);
  IntrinsicItem item;
  bool wraps = container.flex_wrap != FlexWrap::NoWrap;
  float inset = box.inset_width();
  Edges<float> margin = resolve_edges(s.margin, std::nullopt);
  float margins = horizontal(margin);
  std::optional<float> width = resolve(s.size.width, std::nullopt);
  bool own_width = width.has_value();
  // A single line of a known height is what the item's percentage height resolves against.
  if (!width) width = width_from_height(context, child, box, limits, line_height);
  // Lines that wrap are as tall as their items, not the container's height.
  bool stretched = !wraps &&
                   s.align_self.value_or(container.align_items.value_or(AlignItems::Stretch)) == AlignItems::Stretch &&
                   s.size.height.is_auto() && !s.margin.top.is_auto() && !s.margin.bottom.is_auto();
  bool ratio = s.aspect_ratio && *s.aspect_ratio > 0;
  bool width_from_line = !width && line_height && stretched && ratio;
  if (width_from_line) {
    // Its own height limits, which may be percentages of the line's, hold the stretch.
    float height = clamp_size(*line_height - vertical(margin), limits.min_height, limits.max_height);
    width = width_for_height(context, child, box, limits, height);
    // Its content, laid out at that height, can make it wider than its ratio would.
    if (s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x))
      if (auto at_height = width_at_height(context, child, ContentWidth::Min, height))
        width = std::max(*width, *at_height + inset);
  }
  // A stretched item without a ratio may hold boxes whose widths that height gives (held by its
  // own height limits, which may be percentages of the line's); so may one whose percentage
  // height resolves against it.
  auto content_width = [&](ContentWidth w) {
    if (line_height && stretched && !ratio)
      if (auto at_height = width_at_height(
              context, child, w, clamp_size(*line_height - vertical(margin), limits.min_height, limits.max_height)))
        return *at_height;
    return context.content_width(child, w, line_height);
  };
  std::optional<float> base = s.flex_basis.is_auto() ? width : resolve(s.flex_basis, std::nullopt);
  if (base) base = std::max(*base, box.least_width());
  item.max_main = limits.max_width.value_or(kInfinity);
  // Sized by its content, a box with a ratio is no wider than its height limits allow.
  float cap = width || !ratio ? kInfinity : ratio_content_cap(context, child, box, limits, {std::nullopt, line_height});
  if (auto m = resolve(s.min_size.width, std::nullopt)) {
    item.min_main = *m;
  } else if (s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x)) {
    float floor = ratio_min_width(context, child, box, limits);
    float content = content_width(ContentWidth::Min) + inset;
    // With a height of its own, its ratio makes it at least as wide as that height gives.
    if (ratio && own_width)
      if (auto h = resolve(s.size.height, line_height))
        content = std::max(content, clamp_size(*h, limits.min_height, limits.max_height) * *s.aspect_ratio);
    float minimum = std::min({std::max(content, floor), item.max_main, cap});
    // A ratio box whose height (its own, or the line's it stretches to) gives its width needs
    // that width.
    item.min_main = width && !own_width ? std::min(*width, item.max_main) : width ? std::min(minimum, *width) : minimum;
  }
  item.min_main = std::max(item.min_main, box.least_width());
  // The preferred size or else the content's, held to a definite base size where the item
  // may not flex away from it, and to its limits. When lines wrap, the min-content width is
  // the widest item's own, whatever its base size.
  float size =
      width ? *width
            : std::min(std::max(content_width(which) + inset, ratio_min_width(context, child, box, limits)), cap);
  if (base && !(wraps && which == ContentWidth::Min)) {
    if (s.flex_grow == 0) size = std::min(size, *base);
    if (s.flex_shrink == 0) size = std::max(size, *base);
  }
  item.contribution = item.clamp(size) + margins;
  return item;
}

// The max-content width of a wrapping column: its items broken into columns by its height
// (`given` from outside, or its own; without one they stand in a single column), as a trial
// layout would, and the columns' widths added up. Items lined up by baselines in a column
// line up their start edges, which can widen it. Its own percentage height and height limits
// resolve against `base`, its percentage padding against `containing_width`.
float wrapped_columns_width(LayoutContext& context, NodeId id, std::optional<float> given = std::nullopt,
                            const ContentBase& base = {}, std::optional<float> containing_width = std::nullopt) {
  const Style& style = context.style(id);
  BoxModel box = resolve_box(style, containing_width);
  SizeLimits limits = resolve_limits(style, {std::nullopt, base.containing_height}, box);
  std::optional<float> height = given ? given : resolve(style.size.height, base.containing_height);
  if (height) height = clamp_size(*height, limits.min_height, limits.max_height);
  // A definite height, given from outside or its own where that counts, is one its items'
  // percentages, and its gap between items, resolve against; a maximum height, or its own
  // height where that does not count, only breaks the lines.
  bool definite = height && (given || base.own_height);
  if (!height && limits.max_height) height = clamp_size(*limits.max_height, limits.min_height, std::nullopt);
  float room = height ? std::max(*height - box.inset_height(), 0.0f) : kInfinity;
  std::optional<float> percent_base = definite ? std::optional<float>(room) : std::nullopt;
  float main_gap = resolve_or_zero(style.gap.height, percent_base);
  float cross_gap = resolve_or_zero(style.gap.width, std::nullopt);
  float total = 0, line_width = 0, used = 0, ascent = -kInfinity, descent = -kInfinity;
  size_t lines = 0, in_line = 0;
  auto end_line = [&] {
    total += ascent > -kInfinity ? std::max(line_width, ascent + descent) : line_width;
    ++lines;
    line_width = used = 0;
    ascent = descent = -kInfinity;
    in_line = 0;
  };
  context.for_each_child(id, [&](NodeId child) {
    const Style& s = context.style(child);
    if (s.display == Display::None || s.position == Position::Absolute) return;
    float width = inline_contribution(context, child, ContentWidth::Max, percent_base);
    BoxModel child_box = resolve_box(s, std::nullopt);
    SizeLimits child_limits = resolve_limits(s, {std::nullopt, percent_base}, child_box);
    Edges<float> margin = resolve_edges(s.margin, std::nullopt);
    Dimension basis = s.flex_basis.is_auto() ? s.size.height : s.flex_basis;
    std::optional<float> main = resolve(basis, percent_base);
    auto content_height = [&] {
      LayoutInput in;
      in.width = std::max(width - horizontal(margin), 0.0f);
      in.content_height = true;
      return context.layout(child, in, false).size.height;
    };
    // An item with a ratio takes its height from the width it fits to.
    bool ratio = s.aspect_ratio && *s.aspect_ratio > 0;
    std::optional<float> ratio_height;
    if (ratio) ratio_height = std::max(width - horizontal(margin), 0.0f) / *s.aspect_ratio;
    if (!main) main = ratio_height;
    if (!main) main = content_height();
    // An automatic minimum keeps the item as tall as its content (or its own height, if less),
    // which its ratio makes as tall as its width gives.
    float least = child_limits.min_height.value_or(0);
    if (s.min_size.height.is_auto() && content_minimum_along(s, s.overflow.y)) {
      float content = std::max(content_height(), ratio_height.value_or(0));
      // A box with a ratio needs no more height than its maximum width allows through the ratio
      // (a minimum width above that maximum wins over it).
      if (ratio && child_limits.max_width)
        content =
            std::min(content, std::max(*child_limits.max_width, child_limits.min_width.value_or(0)) / *s.aspect_ratio);
      if (auto own = resolve(s.size.height, std::nullopt)) content = std::min(content, *own);
      if (child_limits.max_height) content = std::min(content, *child_limits.max_height);
      least = std::max(least, content);
    }
    float outer =
        clamp_size(std::max(*main, child_box.inset_height()), least, child_limits.max_height) + vertical(margin);
    if (in_line > 0 && used + main_gap + outer > room + kRounding) end_line();
    used += (in_line > 0 ? main_gap : 0) + outer;
    bool baseline = s.align_self.value_or(style.align_items.value_or(AlignItems::Stretch)) == AlignItems::Baseline &&
                    !s.margin.left.is_auto() && !s.margin.right.is_auto();
    if (baseline) {
      ascent = std::max(ascent, margin.left);
      descent = std::max(descent, width - margin.left);
    } else {
      line_width = std::max(line_width, width);
    }
    ++in_line;
  });
  if (in_line > 0) end_line();
  if (lines > 1) total += cross_gap * static_cast<float>(lines - 1);
  return total;
}

bool is_wrapping_column(LayoutContext& context, NodeId id) {
  const Style& style = context.style(id);
  return style.display == Display::Flex && !is_row(style.flex_direction) && style.flex_wrap != FlexWrap::NoWrap &&
         !context.has_measure(id);
}

// A single column stacks its items as a block does its children, and so widens with them.
bool stacks_like_block(const Style& style) {
  return style.display == Display::Block ||
         (style.display == Display::Flex && !is_row(style.flex_direction) && style.flex_wrap == FlexWrap::NoWrap);
}

}  // namespace

float flex_content_width(LayoutContext& context, NodeId id, ContentWidth which, const ContentBase& base) {
  const Style& style = context.style(id);
  bool row = is_row(style.flex_direction);
  bool wraps = style.flex_wrap != FlexWrap::NoWrap;
  if (!row && wraps && which == ContentWidth::Max) {
    return std::max(wrapped_columns_width(context, id, std::nullopt, base),
                    context.content_width(id, ContentWidth::Min, base));
  }
  // Items of a column sit one above the other, as block children do.
  if (!row) return block_content_width(context, id, which, base);
  // The container's own height is what its items' percentage heights resolve against, on one
  // line or on many.
  float width = row_width(context, id, which, intrinsic_child_height(style, base));
  // The max-content width is never below the min-content width.
  if (which == ContentWidth::Max) width = std::max(width, context.content_width(id, ContentWidth::Min, base));
  return width;
}

bool width_follows_height(LayoutContext& context, NodeId id) {
  const Style& style = context.style(id);
  if (context.has_measure(id)) return false;
  if (style.display == Display::Grid) return grid_width_follows_height(context, id);
  if (is_wrapping_column(context, id)) return true;
  if (stacks_like_block(style)) return block_width_follows_height(context, id);
  return style.display == Display::Flex;
}

std::optional<float> width_at_height(LayoutContext& context, NodeId id, ContentWidth which, float height,
                                     std::optional<float> containing_width) {
  if (!width_follows_height(context, id)) return std::nullopt;
  const Style& style = context.style(id);
  BoxModel box = resolve_box(style, containing_width);
  SizeLimits limits = resolve_limits(style, {}, box);
  float line_height = std::max(clamp_size(height, limits.min_height, limits.max_height) - box.inset_height(), 0.0f);
  if (is_wrapping_column(context, id)) {
    // Its widest item at that height is the least it takes; its columns broken there, the most.
    // Both are found at that height: without it, an item's percentage limits would not hold it.
    float min = block_width_at_height(context, id, ContentWidth::Min, line_height);
    if (which == ContentWidth::Min) return min;
    return std::max(wrapped_columns_width(context, id, height, {}, containing_width), min);
  }
  if (style.display == Display::Grid) return grid_width_at_height(context, id, which, line_height);
  if (stacks_like_block(style)) return block_width_at_height(context, id, which, line_height);
  float min = row_width(context, id, ContentWidth::Min, line_height);
  return which == ContentWidth::Min ? min : std::max(row_width(context, id, ContentWidth::Max, line_height), min);
}

namespace {

float row_width(LayoutContext& context, NodeId id, ContentWidth which, std::optional<float> line_height) {
  const Style& style = context.style(id);
  bool wraps = style.flex_wrap != FlexWrap::NoWrap;
  // A line holds the items side by side; a wrapping container can break after each one.
  bool sum = which == ContentWidth::Max || !wraps;
  float width = 0;
  size_t count = 0;
  context.for_each_child(id, [&](NodeId child) {
    const Style& s = context.style(child);
    if (s.display == Display::None || s.position == Position::Absolute) return;
    float contribution = intrinsic_item(context, child, which, style, line_height).contribution;
    width = sum ? width + contribution : std::max(width, contribution);
    ++count;
  });
  if (count == 0) return 0;
  if (sum) width += resolve_or_zero(style.gap.width, std::nullopt) * static_cast<float>(count - 1);
  return std::max(width, 0.0f);
}

}  // namespace

}  // namespace flexbox

#include "lib/flexbox/grid_layout.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "lib/flexbox/absolute_layout.h"
#include "lib/flexbox/alignment.h"
#include "lib/flexbox/box_model.h"
#include "lib/flexbox/flex_layout.h"
#include "lib/flexbox/grid_placement.h"
#include "lib/flexbox/grid_tracks.h"

namespace flexbox {

namespace {

struct GridItem {
  NodeId id;
  const Style* style = nullptr;
  GridArea area;
};

// The items of a grid container and their areas on the grid.
struct PlacedGrid {
  std::vector<GridItem> items;
  std::vector<NodeId> absolutes;
  bool hidden = false;  // some children are not displayed
  GridShape shape;
};

PlacedGrid place(LayoutContext& context, NodeId id, bool perform) {
  const Style& style = context.style(id);
  PlacedGrid grid;
  std::vector<const Style*> styles;
  context.for_each_child(id, [&](NodeId child) {
    const Style& s = context.style(child);
    if (s.display == Display::None) {
      grid.hidden = true;
      if (perform) context.hide(child);
      return;
    }
    if (s.position == Position::Absolute) {
      grid.absolutes.push_back(child);
      return;
    }
    grid.items.push_back({child, &s, {}});
    styles.push_back(&s);
  });
  std::vector<GridArea> areas;
  grid.shape = place_grid_items(styles, explicit_track_count(style.grid_template_rows),
                                explicit_track_count(style.grid_template_columns), style.grid_auto_flow, areas);
  for (size_t i = 0; i < areas.size(); ++i) grid.items[i].area = areas[i];
  return grid;
}

bool has_ratio(const Style& s) { return s.aspect_ratio && *s.aspect_ratio > 0; }

// The outer width a box's height limits allow it through its aspect ratio, if they bound it.
std::optional<float> ratio_width_cap(const Style& s) {
  BoxModel box = resolve_box(s, std::nullopt);
  SizeLimits limits = resolve_limits(s, {}, box);
  transfer_height_limits(s, {}, limits);
  if (!limits.max_width) return std::nullopt;
  return std::max(*limits.max_width, box.least_width()) + horizontal(resolve_edges(s.margin, std::nullopt));
}

// `shims`: how far each item moves to line up by baselines, which its contributions include.
std::vector<TrackItem> column_items(LayoutContext& context, const std::vector<GridItem>& items, const Style& grid,
                                    const std::vector<float>& shims) {
  std::vector<TrackItem> result;
  for (const GridItem& item : items) {
    TrackItem t;
    t.start = item.area.column_start;
    t.end = item.area.column_end;
    NodeId id = item.id;
    const Style* s = item.style;
    // A box with a ratio aligned to the start, centre or end of its rows (not stretched to
    // them) adds no more min-content width than its height limits allow through the ratio.
    AlignItems align = s->align_self.value_or(grid.align_items.value_or(AlignItems::Stretch));
    std::optional<float> cap;
    if (has_ratio(*s) && s->size.width.is_auto() && align != AlignItems::Stretch && align != AlignItems::Baseline)
      cap = ratio_width_cap(*s);
    t.min_content = [&context, id, cap] {
      float width = inline_contribution(context, id, ContentWidth::Min);
      return cap ? std::min(width, *cap) : width;
    };
    t.max_content = [&context, id] { return inline_contribution(context, id, ContentWidth::Max); };
    t.minimum = [&context, id, s](bool content_based) {
      if (resolve(s->size.width, std::nullopt)) return inline_contribution(context, id, ContentWidth::Min);
      BoxModel box = resolve_box(*s, std::nullopt);
      float outer = horizontal(resolve_edges(s->margin, std::nullopt));
      if (auto m = resolve(s->min_size.width, std::nullopt)) return std::max(*m, box.least_width()) + outer;
      if (content_based && s->min_size.width.is_auto() && content_minimum_along(*s, s->overflow.x)) {
        // A box with a ratio needs no more than its height limits allow through the ratio.
        float minimum = inline_contribution(context, id, ContentWidth::Min);
        if (auto limit = ratio_width_cap(*s)) minimum = std::min(minimum, *limit);
        return minimum;
      }
      return box.least_width() + outer;
    };
    if (float shim = shims[result.size()]; shim != 0) {
      t.min_content = [shim, f = t.min_content] { return f() + shim; };
      t.max_content = [shim, f = t.max_content] { return f() + shim; };
      t.minimum = [shim, f = t.minimum](bool content_based) { return f(content_based) + shim; };
    }
    result.push_back(std::move(t));
  }
  return result;
}

float total_size(const std::vector<GridTrack>& tracks, float gap) {
  float size = gap * static_cast<float>(std::max<int>(static_cast<int>(tracks.size()) - 1, 0));
  for (const GridTrack& t : tracks) size += t.base;
  return size;
}

// The size of an area over placed tracks: distributed free space between them counts.
float span_size(const std::vector<GridTrack>& tracks, int start, int end) {
  return tracks[end - 1].position + tracks[end - 1].base - tracks[start].position;
}

// Places the tracks along their axis inside `size`, as the content-distribution value says.
// `again`: the space the distribution put between the tracks is kept there and what is then
// left is distributed once more (the rows of a grid whose height its ratio gives).
void position_tracks(std::vector<GridTrack>& tracks, float gap, float size, std::optional<AlignContent> value,
                     bool again = false) {
  float free = size - total_size(tracks, gap);
  Distribution d = distribute(value, free, tracks.size(), false);
  if (again && tracks.size() > 1) {
    float kept = d.between * static_cast<float>(tracks.size() - 1);
    Distribution rest = distribute(value, free - kept, tracks.size(), false);
    d = {rest.leading, d.between + rest.between};
  }
  float position = d.leading;
  for (GridTrack& t : tracks) {
    t.position = position;
    position += t.base + gap + d.between;
  }
}

bool stretches_auto_tracks(std::optional<AlignContent> value) { return !value || *value == AlignContent::Stretch; }

// The edges, in the container's border-box coordinates, of the lines an absolutely positioned
// child names along one axis; an automatic or missing line is the padding edge. Without tracks
// the one line there is sits where the content distribution puts an empty track list in the
// content box, `content_size` long.
std::pair<float, float> absolute_span(const GridPlacement& placement, const std::vector<TrackRepeat>& templ, int before,
                                      const std::vector<GridTrack>& tracks, float content_start, float content_size,
                                      std::optional<AlignContent> distribution, float padding_start,
                                      float padding_end) {
  int explicit_count = explicit_track_count(templ);
  int count = static_cast<int>(tracks.size());
  auto line = [&](const GridLine& l) -> std::optional<int> {
    if (l.kind != GridLine::Kind::Line || l.value == 0) return std::nullopt;
    return (l.value > 0 ? l.value - 1 : explicit_count + 1 + l.value) + before;
  };
  // A span counts from the other line even where that line lies outside the grid; only then
  // does a line outside the grid become automatic.
  std::optional<int> start = line(placement.start), end = line(placement.end);
  if (start && !end && placement.end.kind == GridLine::Kind::Span) end = *start + placement.end.value;
  if (end && !start && placement.start.kind == GridLine::Kind::Span) start = *end - placement.start.value;
  auto outside = [count](std::optional<int> index) { return index && (*index < 0 || *index > count); };
  if (outside(start)) start.reset();
  if (outside(end)) end.reset();
  if (start && end && *start > *end) std::swap(start, end);
  // Two names of one line leave the end automatic: the padding edge.
  if (start && end && *start == *end) end.reset();
  // A line before a track is where that track starts; the last line is where the last ends.
  auto edge = [&](int index, bool as_end) {
    if (count == 0) return content_start + distribute(distribution, content_size, 0, false).leading;
    if (as_end && index > 0) return content_start + tracks[index - 1].position + tracks[index - 1].base;
    if (index < count) return content_start + tracks[index].position;
    return content_start + tracks[count - 1].position + tracks[count - 1].base;
  };
  return {start ? edge(*start, false) : padding_start, end ? edge(*end, true) : padding_end};
}

class GridAlgorithm {
 public:
  GridAlgorithm(LayoutContext& context, NodeId id, const LayoutInput& input)
      : context_(context), id_(id), input_(input), style_(context.style(id)) {}

  LayoutOutput run(bool perform);
  // The width of the columns sized to their items' min-content or max-content contributions,
  // with rows sized in `inner_height` when there is one.
  float content_width(ContentWidth which, std::optional<float> inner_height);

 private:
  struct ItemBox {
    float width = 0;
    Edges<float> margin;
    float area_width = 0;
  };
  ItemBox item_width(const GridItem& item) const;
  LayoutInput item_input(const ItemBox& box) const;
  void size_rows(std::optional<float> available);
  AlignItems inline_alignment(const Style& s) const {
    AlignItems a = s.justify_self.value_or(style_.justify_items.value_or(AlignItems::Stretch));
    return a == AlignItems::Baseline ? AlignItems::Start : a;
  }
  // Normal alignment stretches an item, except that a box with an aspect ratio stretches along
  // one axis only, the width first, and takes its other size from the ratio (a width of its
  // own leaves nothing to stretch).
  bool stretches_width(const Style& s) const {
    return inline_alignment(s) == AlignItems::Stretch && s.size.width.is_auto() && !s.margin.left.is_auto() &&
           !s.margin.right.is_auto();
  }
  // A width that normal alignment stretched gives way to a height stretched on purpose, which
  // then sets the width through the ratio; only an explicit stretch keeps the width.
  bool width_stretched(const Style& s) const { return stretches_width(s) && (s.justify_self || style_.justify_items); }
  AlignItems block_alignment(const Style& s) const {
    bool ratio_start = has_ratio(s) && (stretches_width(s) || !s.size.width.is_auto());
    return s.align_self.value_or(style_.align_items.value_or(ratio_start ? AlignItems::Start : AlignItems::Stretch));
  }
  // Items with an aspect ratio that their rows stretch, or whose percentage height or minimum
  // height the rows resolve, contribute to their columns the width the rows' height gives them
  // through the ratio; false when no item does. `rows_between` is the space the rows'
  // alignment puts between neighbouring rows, which the area of an item spanning several holds.
  bool contribute_row_widths(std::vector<TrackItem>& by_column, float rows_between = 0) const;
  // How far each item that justify-self lines up by baselines moves right: such items that
  // start in one column (without auto margins, and without a percentage width or width limit,
  // which depends on the columns) share the start edge of their border boxes, as far in as the widest start
  // margin among them puts it (zero for the rest).
  // Before the columns are sized (`sized` false), percentage margins count as zero.
  std::vector<float> inline_shims(bool sized) const;
  // How far each baseline-aligned item moves down to line its baseline up with the others
  // of its row (zero for the rest). True when an item's percentage height needs the sizes of
  // its rows: once `rows_sized`, they are taken from rows_ (rows that follow their items keep
  // the sizes the item's content height gave them, and the item lines up as it is then laid out).
  bool find_baseline_shims(std::optional<float> inner_height, bool rows_sized);
  // Whether some row of the area takes its size from its items (or a share of the free space).
  bool rows_follow_items(const GridArea& area, std::optional<float> inner_height) const;
  // Whether some item with a ratio, sized by neither its width nor a height of its own, is
  // stretched along rows (or, however it is aligned, takes a percentage of their height) of
  // which one at least has a maximum that follows the items, in columns of which one at least
  // follows them too (so that the rows' height changes what the item asks of them).
  bool has_ratio_item_sized_by_rows() const;
  // Whether an item with a ratio, no width and no fixed height of its own is stretched along
  // its rows (as normal alignment asks too), where its ratio gives it its height.
  bool has_ratio_item_stretched_along_rows() const {
    return std::any_of(grid_.items.begin(), grid_.items.end(), [this](const GridItem& item) {
      const Style& s = *item.style;
      return has_ratio(s) && s.size.width.is_auto() && !resolve(s.size.height, std::nullopt) &&
             !s.margin.top.is_auto() && !s.margin.bottom.is_auto() &&
             s.align_self.value_or(style_.align_items.value_or(AlignItems::Stretch)) == AlignItems::Stretch;
    });
  }

  LayoutContext& context_;
  NodeId id_;
  const LayoutInput& input_;
  const Style& style_;
  PlacedGrid grid_;
  std::vector<GridTrack> columns_, rows_;
  std::vector<ItemBox> boxes_;
  std::vector<float> shims_;
  // Which items take part in baseline alignment along their rows (their shims say how far).
  std::vector<bool> in_baseline_group_;
  float column_gap_ = 0, row_gap_ = 0;
  // Rows sized again in the maximum height their content overflowed count a percentage minimum
  // height, which they do not resolve, as automatic.
  bool percent_minimum_auto_ = false;
};

GridAlgorithm::ItemBox GridAlgorithm::item_width(const GridItem& item) const {
  const Style& s = *item.style;
  ItemBox result;
  result.area_width = span_size(columns_, item.area.column_start, item.area.column_end);
  BoxModel box = resolve_box(s, result.area_width);
  SizeLimits limits = resolve_limits(s, {result.area_width, std::nullopt}, box);
  result.margin = resolve_edges(s.margin, result.area_width);
  float available = result.area_width - horizontal(result.margin);
  std::optional<float> width = resolve(s.size.width, result.area_width);
  // A stretch asked for fills the area even when a height and a ratio would give a width.
  if (!width && !width_stretched(s)) width = width_from_height(context_, item.id, box, limits, std::nullopt);
  if (!width) {
    // justify-self normal stretches every box, one with an aspect ratio too.
    bool auto_margin = s.margin.left.is_auto() || s.margin.right.is_auto();
    bool stretch = inline_alignment(s) == AlignItems::Stretch && !auto_margin;
    // A box with a ratio is no wider than its height limits let it be, even below its
    // content's least width, and when normal alignment stretches it, no narrower than its
    // least height makes it; a stretch asked for fills the column whatever the ratio says.
    if (has_ratio(s) && !width_stretched(s)) {
      SizeLimits transferred = limits;
      transfer_height_limits(s, {result.area_width, std::nullopt}, transferred);
      limits.max_width = transferred.max_width;
    }
    float least = width_stretched(s) ? 0 : ratio_min_width(context_, item.id, box, limits);
    width = stretch ? std::max(available, least) : fit_content_width(context_, item.id, box, limits, available);
  }
  result.width = clamp_size(*width, limits.min_width, limits.max_width);
  return result;
}

bool GridAlgorithm::contribute_row_widths(std::vector<TrackItem>& by_column, float rows_between) const {
  bool any = false;
  auto percent = [](const Dimension& d) { return d.kind == Dimension::Kind::Percent; };
  for (size_t i = 0; i < grid_.items.size(); ++i) {
    const GridItem& item = grid_.items[i];
    const Style& s = *item.style;
    // A percentage width depends on the columns, so it counts as automatic here.
    if (!(s.size.width.is_auto() || s.size.width.kind == Dimension::Kind::Percent)) continue;
    bool stretched = s.size.height.is_auto() && !s.margin.top.is_auto() && !s.margin.bottom.is_auto() &&
                     s.align_self.value_or(style_.align_items.value_or(AlignItems::Stretch)) == AlignItems::Stretch;
    // An item without a ratio contributes anew only when it holds boxes whose widths the
    // height its rows stretch it to, or resolve its percentages against, gives.
    bool percent_any = percent(s.size.height) || percent(s.min_size.height) || percent(s.max_size.height);
    if (!has_ratio(s) && !stretched && !percent_any) continue;
    bool percent_height = percent(s.size.height);
    bool percent_floor = !percent_height && !stretched && percent(s.min_size.height);
    bool percent_cap = !percent_height && !stretched && percent(s.max_size.height);
    if (!stretched && !percent_height && !percent_floor && !percent_cap) continue;
    float area_height = (row_gap_ + rows_between) * static_cast<float>(item.area.row_end - item.area.row_start - 1);
    for (int r = item.area.row_start; r < item.area.row_end; ++r) area_height += rows_[static_cast<size_t>(r)].base;
    BoxModel box = resolve_box(s, std::nullopt);
    SizeLimits limits = resolve_limits(s, {std::nullopt, area_height}, box);
    Edges<float> margin = resolve_edges(s.margin, std::nullopt);
    TrackItem& t = by_column[i];
    if (!has_ratio(s)) {
      std::optional<float> min, max;
      if (stretched) {
        float height = clamp_size(area_height - vertical(margin), limits.min_height, limits.max_height);
        min = width_at_height(context_, item.id, ContentWidth::Min, height);
        if (min) max = width_at_height(context_, item.id, ContentWidth::Max, height);
      }
      if (!min && percent_any) {
        min = context_.content_width(item.id, ContentWidth::Min, area_height);
        max = context_.content_width(item.id, ContentWidth::Max, area_height);
      }
      if (!min) continue;
      auto outer = [&](float content) {
        return clamp_size(content + box.inset_width(), limits.min_width, limits.max_width) + horizontal(margin);
      };
      float min_outer = outer(*min), max_outer = outer(*max);
      if (min_outer == t.min_content() && max_outer == t.max_content()) continue;
      bool content_minimum = s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x);
      t.min_content = [min_outer] { return min_outer; };
      t.max_content = [max_outer] { return max_outer; };
      t.minimum = [min_outer, content_minimum, minimum = t.minimum](bool content_based) {
        return content_based && content_minimum ? min_outer : minimum(content_based);
      };
      any = true;
      continue;
    }
    if (percent_floor || percent_cap) {
      // A minimum height the rows resolve keeps the item at least as wide through the ratio; a
      // maximum height (which a minimum above it overrides) keeps it no wider.
      float floor = 0, cap = std::numeric_limits<float>::infinity();
      if (percent_floor)
        floor =
            clamp_size(*limits.min_height * *s.aspect_ratio, limits.min_width, limits.max_width) + horizontal(margin);
      if (percent_cap)
        cap = clamp_size(std::max(*limits.max_height, limits.min_height.value_or(0)) * *s.aspect_ratio,
                         limits.min_width, limits.max_width) +
              horizontal(margin);
      // With a height of its own it is still no narrower than its content's least width.
      if (resolve(s.size.height, std::nullopt) && s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x))
        floor = std::max(floor, clamp_size(context_.content_width(item.id, ContentWidth::Min) + box.inset_width(),
                                           limits.min_width, limits.max_width) +
                                    horizontal(margin));
      auto bound = [floor, cap](float v) { return std::max(std::min(v, cap), floor); };
      t.min_content = [bound, f = t.min_content] { return bound(f()); };
      t.max_content = [bound, f = t.max_content] { return bound(f()); };
      // A scroll container's automatic minimum stays zero: the ratio widens only its contributions.
      bool zero_minimum = s.min_size.width.is_auto() && !content_minimum_along(s, s.overflow.x);
      t.minimum = [bound, zero_minimum, f = t.minimum](bool content_based) {
        return content_based && !zero_minimum ? bound(f(true)) : f(content_based);
      };
      any = true;
      continue;
    }
    float height = stretched ? area_height - vertical(margin) : *resolve(s.size.height, area_height);
    height = clamp_size(height, limits.min_height, limits.max_height);
    float width = height * *s.aspect_ratio;
    // Its content's least width is the one it has at that height, where boxes inside may take
    // their widths from it.
    if (s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x)) {
      std::optional<float> least = width_at_height(context_, item.id, ContentWidth::Min, height, std::nullopt);
      width = std::max(width, least.value_or(context_.content_width(item.id, ContentWidth::Min)) + box.inset_width());
    }
    float outer = clamp_size(width, limits.min_width, limits.max_width) + horizontal(margin);
    // A minimum width of its own, or a scroll container's zero, stands in for the automatic one.
    bool content_minimum = s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x);
    t.min_content = [outer] { return outer; };
    t.max_content = [outer] { return outer; };
    t.minimum = [outer, content_minimum, minimum = t.minimum](bool content_based) {
      return content_based && content_minimum ? outer : minimum(content_based);
    };
    any = true;
  }
  return any;
}

std::vector<float> GridAlgorithm::inline_shims(bool sized) const {
  std::vector<float> shims(grid_.items.size(), 0);
  auto margin_left = [&](size_t i) {
    return sized ? boxes_[i].margin.left : resolve_or_zero(grid_.items[i].style->margin.left, std::nullopt);
  };
  std::vector<bool> aligned(grid_.items.size(), false);
  constexpr float kNone = -std::numeric_limits<float>::infinity();
  std::vector<float> column_start(columns_.size(), kNone);
  for (size_t i = 0; i < grid_.items.size(); ++i) {
    const Style& s = *grid_.items[i].style;
    const GridArea& area = grid_.items[i].area;
    auto percent = [](const Dimension& d) { return d.kind == Dimension::Kind::Percent; };
    aligned[i] = !s.margin.left.is_auto() && !s.margin.right.is_auto() && !percent(s.size.width) &&
                 !percent(s.min_size.width) && !percent(s.max_size.width) &&
                 s.justify_self.value_or(style_.justify_items.value_or(AlignItems::Stretch)) == AlignItems::Baseline;
    float& start = column_start[static_cast<size_t>(area.column_start)];
    if (aligned[i]) start = std::max(start, margin_left(i));
  }
  for (size_t i = 0; i < grid_.items.size(); ++i)
    if (aligned[i]) shims[i] = column_start[static_cast<size_t>(grid_.items[i].area.column_start)] - margin_left(i);
  return shims;
}

LayoutInput GridAlgorithm::item_input(const ItemBox& box) const {
  LayoutInput in;
  in.width = box.width;
  in.containing_block = {box.area_width, std::nullopt};
  return in;
}

bool GridAlgorithm::rows_follow_items(const GridArea& area, std::optional<float> inner_height) const {
  std::vector<GridTrack> rows = make_tracks(style_.grid_template_rows, style_.grid_auto_rows, grid_.shape.rows_before,
                                            grid_.shape.rows, inner_height);
  for (int r = area.row_start; r < area.row_end; ++r) {
    const TrackSize& t = rows[static_cast<size_t>(r)].sizing;
    // Flexible rows count too: their share follows their items' heights.
    if (t.min.kind != MinTrackSize::Kind::Length || t.max.kind != MaxTrackSize::Kind::Length) return true;
  }
  return false;
}

bool GridAlgorithm::has_ratio_item_sized_by_rows() const {
  return std::any_of(grid_.items.begin(), grid_.items.end(), [this](const GridItem& item) {
    const Style& s = *item.style;
    bool percent_height = s.size.height.kind == Dimension::Kind::Percent;
    // A percentage width depends on the columns, so it counts as automatic here.
    bool width_from_columns = s.size.width.is_auto() || s.size.width.kind == Dimension::Kind::Percent;
    if (!has_ratio(s) || !width_from_columns || resolve(s.size.height, std::nullopt) ||
        (!percent_height &&
         (s.margin.top.is_auto() || s.margin.bottom.is_auto() ||
          s.align_self.value_or(style_.align_items.value_or(AlignItems::Stretch)) != AlignItems::Stretch)))
      return false;
    auto max_follows = [](const GridTrack& t) {
      MaxTrackSize::Kind k = t.sizing.max.kind;
      return k == MaxTrackSize::Kind::Auto || k == MaxTrackSize::Kind::MinContent ||
             k == MaxTrackSize::Kind::MaxContent;
    };
    auto follows = [&max_follows](const GridTrack& t) {
      return max_follows(t) ||
             (t.sizing.min.kind != MinTrackSize::Kind::Length && t.sizing.min.kind != MinTrackSize::Kind::Percent);
    };
    return std::any_of(rows_.begin() + item.area.row_start, rows_.begin() + item.area.row_end, max_follows) &&
           std::any_of(columns_.begin() + item.area.column_start, columns_.begin() + item.area.column_end, follows);
  });
}

bool GridAlgorithm::find_baseline_shims(std::optional<float> inner_height, bool rows_sized) {
  shims_.assign(grid_.items.size(), 0);
  constexpr float kNone = -std::numeric_limits<float>::infinity();
  std::vector<float> ascents(grid_.items.size(), kNone);
  std::vector<float> row_ascent;
  bool needs_rows = false;
  auto percent = [](const Dimension& d) { return d.kind == Dimension::Kind::Percent; };
  for (size_t i = 0; i < grid_.items.size(); ++i) {
    const GridItem& item = grid_.items[i];
    const Style& s = *item.style;
    // An item spanning rows lines up with the others of its first row.
    if (block_alignment(s) != AlignItems::Baseline || s.margin.top.is_auto() || s.margin.bottom.is_auto()) continue;
    LayoutInput in = item_input(boxes_[i]);
    bool percent_height = percent(s.size.height) || percent(s.min_size.height) || percent(s.max_size.height);
    bool follows_items = percent_height && rows_follow_items(item.area, inner_height);
    if (percent_height) {
      // The rows give the percentages their base once they are sized; rows that follow their
      // items were sized with the item's height from its content.
      if (rows_sized) {
        in.containing_block.height = row_gap_ * static_cast<float>(item.area.row_end - item.area.row_start - 1);
        for (int r = item.area.row_start; r < item.area.row_end; ++r)
          *in.containing_block.height += rows_[static_cast<size_t>(r)].base;
      }
      needs_rows = true;
    }
    LayoutOutput out = context_.layout(item.id, in, false);
    // A box without a baseline of its own lines up by its bottom edge, which rows sized by
    // their items would move when its height hangs on them: it keeps to the start instead.
    if (!out.first_baseline && follows_items) continue;
    ascents[i] = boxes_[i].margin.top + out.first_baseline.value_or(out.size.height);
    size_t row = static_cast<size_t>(item.area.row_start);
    if (row_ascent.size() <= row) row_ascent.resize(row + 1, kNone);
    row_ascent[row] = std::max(row_ascent[row], ascents[i]);
  }
  in_baseline_group_.assign(grid_.items.size(), false);
  for (size_t i = 0; i < grid_.items.size(); ++i) {
    if (ascents[i] == kNone) continue;
    shims_[i] = row_ascent[static_cast<size_t>(grid_.items[i].area.row_start)] - ascents[i];
    in_baseline_group_[i] = true;
  }
  return needs_rows;
}

void GridAlgorithm::size_rows(std::optional<float> available) {
  rows_ = make_tracks(style_.grid_template_rows, style_.grid_auto_rows, grid_.shape.rows_before, grid_.shape.rows,
                      available);
  std::vector<TrackItem> items;
  for (size_t i = 0; i < grid_.items.size(); ++i) {
    const GridItem& item = grid_.items[i];
    TrackItem t;
    t.start = item.area.row_start;
    t.end = item.area.row_end;
    LayoutInput in = item_input(boxes_[i]);
    float margins = vertical(boxes_[i].margin);
    NodeId id = item.id;
    // The baseline shim moves the item's content, so it counts in what the content asks for, not
    // in a minimum height of its own or a scroll container's zero.
    auto outer = [this, id, in, shifted = margins + shims_[i]] {
      return context_.layout(id, in, false).size.height + shifted;
    };
    t.min_content = outer;
    t.max_content = outer;
    const Style* s = item.style;
    bool automatic =
        s->min_size.height.is_auto() || (percent_minimum_auto_ && s->min_size.height.kind == Dimension::Kind::Percent);
    t.minimum = [s, outer, margins, in, automatic](bool content_based) {
      if (resolve(s->size.height, std::nullopt)) return outer();
      // Padding and border, not a scrollbar gutter, are the least an item takes.
      float least = resolve_box(*s, in.containing_block.width).least_height();
      if (auto m = resolve(s->min_size.height, std::nullopt)) return std::max(*m, least) + margins;
      if (content_based && automatic && content_minimum_along(*s, s->overflow.y)) return outer();
      return least + margins;
    };
    items.push_back(std::move(t));
  }
  size_tracks(rows_, items, row_gap_, available, TrackSizing::Layout, stretches_auto_tracks(style_.align_content));
}

float GridAlgorithm::content_width(ContentWidth which, std::optional<float> inner_height) {
  TrackSizing sizing = which == ContentWidth::Min ? TrackSizing::MinContent : TrackSizing::MaxContent;
  grid_ = place(context_, id_, false);
  column_gap_ = resolve_or_zero(style_.gap.width, std::nullopt);
  columns_ = make_tracks(style_.grid_template_columns, style_.grid_auto_columns, grid_.shape.columns_before,
                         grid_.shape.columns, std::nullopt);
  std::vector<TrackItem> by_column = column_items(context_, grid_.items, style_, inline_shims(false));
  size_tracks(columns_, by_column, column_gap_, std::nullopt, sizing, false);
  // Items with a ratio that rows stretch widen their columns by the rows' height, which needs
  // the rows sized in these columns first.
  // So do items that hold such boxes, stretched to their rows' height.
  if (std::any_of(grid_.items.begin(), grid_.items.end(), [this](const GridItem& item) {
        return has_ratio(*item.style) || width_follows_height(context_, item.id);
      })) {
    row_gap_ = resolve_or_zero(style_.gap.height, inner_height);
    position_tracks(columns_, column_gap_, total_size(columns_, column_gap_), std::nullopt);
    for (const GridItem& item : grid_.items) boxes_.push_back(item_width(item));
    find_baseline_shims(inner_height, false);
    size_rows(inner_height);
    std::optional<float> rows_space = inner_height;
    // Rows their content leaves short of the grid's minimum height are sized in that height.
    if (!inner_height) {
      BoxModel box = resolve_box(style_, std::nullopt);
      SizeLimits limits = resolve_limits(style_, {std::nullopt, input_.containing_block.height}, box);
      float least = std::max(limits.min_height.value_or(0) - box.inset_height(), 0.0f);
      if (least > total_size(rows_, row_gap_)) {
        size_rows(least);
        rows_space = least;
      }
    }
    float rows_between = 0;
    if (rows_space)
      rows_between =
          distribute(style_.align_content, *rows_space - total_size(rows_, row_gap_), rows_.size(), false).between;
    if (contribute_row_widths(by_column, rows_between))
      size_tracks(columns_, by_column, column_gap_, std::nullopt, sizing, false);
    // Rows sized in narrower columns may be taller and widen ratio items more, yet the widest the
    // grid's content asks for is never less than the least it needs.
    if (which == ContentWidth::Max)
      return std::max(total_size(columns_, column_gap_),
                      GridAlgorithm(context_, id_, input_).content_width(ContentWidth::Min, inner_height));
  }
  return total_size(columns_, column_gap_);
}

LayoutOutput GridAlgorithm::run(bool perform) {
  BoxModel box = resolve_box(style_, input_.containing_block.width);
  SizeLimits limits = resolve_limits(style_, input_.containing_block, box);
  float inner_width = std::max(input_.width - box.inset_width(), 0.0f);
  // A height given without being definite (a flexed item of a column of content height) sizes
  // the grid but leaves its rows to their items, unless the grid was laid out anew in it.
  std::optional<float> inner_height;
  std::optional<float> rows_height =
      input_.rows_fill_height ? input_.height : percent_base_height(style_, input_, box, limits);
  if (rows_height) inner_height = std::max(*rows_height - box.inset_height(), 0.0f);
  column_gap_ = resolve_or_zero(style_.gap.width, inner_width);
  row_gap_ = resolve_or_zero(style_.gap.height, inner_height);

  grid_ = place(context_, id_, perform);
  if (!perform && (grid_.hidden || !grid_.absolutes.empty())) context_.forgo_recording(id_);
  columns_ = make_tracks(style_.grid_template_columns, style_.grid_auto_columns, grid_.shape.columns_before,
                         grid_.shape.columns, inner_width);
  std::vector<TrackItem> by_column = column_items(context_, grid_.items, style_, inline_shims(false));
  size_tracks(columns_, by_column, column_gap_, inner_width, TrackSizing::Layout,
              stretches_auto_tracks(style_.justify_content));
  position_tracks(columns_, column_gap_, inner_width, style_.justify_content);
  for (const GridItem& item : grid_.items) boxes_.push_back(item_width(item));

  bool shims_need_rows = find_baseline_shims(inner_height, false);
  size_rows(inner_height);
  if (shims_need_rows) find_baseline_shims(inner_height, true);
  LayoutOutput output;
  float content = total_size(rows_, row_gap_);
  output.size = {input_.width, final_height(style_, input_, box, limits, content + box.inset_height())};
  // Rows share out the container's height.
  output.height_feeds_children = true;
  float final_inner = std::max(output.size.height - box.inset_height(), 0.0f);
  // A minimum height the content did not reach gives the rows a definite size; a maximum height
  // it overflows shares out flexible rows again, and sizes all rows again in it once the columns
  // are final when a ratio item is stretched along rows that follow their items, or takes a
  // percentage of their height; otherwise the rows keep their content's sizes.
  // A percentage row gap of a grid sized by its rows resolves against the height they gave it.
  float final_gap = resolve_or_zero(style_.gap.height, final_inner);
  // The rows are sized again in that height then, even where the gap comes out as before.
  bool percent_gap = style_.gap.height.kind == Dimension::Kind::Percent;
  bool flexible_rows = std::any_of(
      rows_.begin(), rows_.end(), [](const GridTrack& t) { return t.sizing.max.kind == MaxTrackSize::Kind::Fraction; });
  std::optional<float> rows_space = inner_height;
  // So does a grid whose ratio gave it a height that its content then outgrew.
  bool outgrew_ratio = inner_height && final_inner > *inner_height && style_.size.height.is_auto();
  bool resize_in_max_height = false;
  // When only the gap changed, ratio items widen their columns by the rows sized without it.
  bool gap_only = false;
  // Columns follow the rows their content gave before those share out a maximum height they
  // overflow.
  bool rows_shrink = (!inner_height || outgrew_ratio) && final_inner < content && flexible_rows;
  // Items widen their columns by the areas the rows sized and aligned in the grid's height give.
  auto rows_between = [&] {
    return distribute(style_.align_content, final_inner - total_size(rows_, row_gap_), rows_.size(), false).between;
  };
  bool widened = rows_shrink && contribute_row_widths(by_column, rows_between());
  if ((!inner_height || outgrew_ratio) &&
      (final_inner > content || (final_inner < content && flexible_rows) || percent_gap)) {
    rows_space = final_inner;
    gap_only = final_inner == content;
    if (!gap_only) {
      row_gap_ = final_gap;
      size_rows(final_inner);
    }
  } else if ((!inner_height || outgrew_ratio) && final_inner < content) {
    resize_in_max_height = has_ratio_item_sized_by_rows();
  }
  if (!rows_shrink) widened = contribute_row_widths(by_column, rows_between());
  if (gap_only) {
    row_gap_ = final_gap;
    if (!widened) size_rows(final_inner);
  }
  // Ratio items that these rows stretch, or whose percentage heights they resolve, widen their
  // columns; the rows are then sized again, in the grid's height when their content gave it,
  // or outgrew the height its ratio gave (the grid keeps that height).
  if (widened) {
    if ((!inner_height || outgrew_ratio) && final_inner == content) rows_space = final_inner;
    size_tracks(columns_, by_column, column_gap_, inner_width, TrackSizing::Layout,
                stretches_auto_tracks(style_.justify_content));
    position_tracks(columns_, column_gap_, inner_width, style_.justify_content);
    boxes_.clear();
    for (const GridItem& item : grid_.items) boxes_.push_back(item_width(item));
    shims_need_rows = find_baseline_shims(inner_height, false);
    size_rows(rows_space);
    if (shims_need_rows) find_baseline_shims(inner_height, true);
  }
  if (resize_in_max_height) {
    percent_minimum_auto_ = true;
    size_rows(final_inner);
  }
  // (A percentage height with nothing to resolve against leaves the ratio to give it; an item
  // with a ratio stretched along its rows has them distributed once, and so does a scroll
  // container.)
  bool height_from_ratio =
      has_ratio(style_) && !input_.content_height && !resolve(style_.size.height, input_.containing_block.height) &&
      style_.min_size.height.is_auto() && !has_ratio_item_stretched_along_rows() && !is_scroll_container(style_);
  position_tracks(rows_, row_gap_, final_inner, style_.align_content, height_from_ratio);
  std::vector<float> inline_shift = inline_shims(true);
  // The grid's baseline comes from its first row that holds items: the leftmost item lined up
  // by baselines there, else the leftmost item (its bottom edge when it has no baseline).
  std::pair<int, int> baseline_rank{2, 0};
  int first_row = std::numeric_limits<int>::max();
  for (const GridItem& item : grid_.items) first_row = std::min(first_row, item.area.row_start);

  for (size_t i = 0; i < grid_.items.size(); ++i) {
    const GridItem& item = grid_.items[i];
    const Style& s = *item.style;
    ItemBox& ib = boxes_[i];
    float area_height = span_size(rows_, item.area.row_start, item.area.row_end);
    BoxModel item_box = resolve_box(s, ib.area_width);
    SizeLimits item_limits = resolve_limits(s, {ib.area_width, area_height}, item_box);
    LayoutInput in = item_input(ib);
    in.containing_block.height = area_height;
    AlignItems align = block_alignment(s);
    bool auto_margin = s.margin.top.is_auto() || s.margin.bottom.is_auto();
    // A percentage height resolves only now that the rows are sized, and gives a box with a
    // ratio its width (unless a stretch across its column is asked for, which keeps the width);
    // so do the percentage limits of a height of its own.
    auto percent = [](const Dimension& d) { return d.kind == Dimension::Kind::Percent; };
    bool percent_limits = percent(s.min_size.height) || percent(s.max_size.height);
    if (has_ratio(s) && s.size.width.is_auto() && !width_stretched(s) &&
        (!resolve(s.size.height, std::nullopt) || (percent_limits && !width_stretched(s)))) {
      if (auto width = width_from_height(context_, item.id, item_box, item_limits, area_height)) {
        // Its content's least width is the one it has at that height, where boxes inside may
        // take their widths from it.
        float height = clamp_size(*resolve(s.size.height, area_height), item_limits.min_height, item_limits.max_height);
        if (s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x))
          if (auto least = width_at_height(context_, item.id, ContentWidth::Min, height, ib.area_width))
            width = std::max(height * *s.aspect_ratio, *least + item_box.inset_width());
        ib.width = clamp_size(*width, item_limits.min_width, item_limits.max_width);
        in.width = ib.width;
      }
    }
    // So do percentage height limits, which through the ratio bound the width of a box that
    // was not asked to stretch across its column.
    if (has_ratio(s) && s.size.width.is_auto() && !width_stretched(s) && percent_limits) {
      SizeLimits transferred = item_limits;
      transfer_height_limits(s, {ib.area_width, area_height}, transferred);
      ib.width = clamp_size(ib.width, transferred.min_width, transferred.max_width);
      in.width = ib.width;
    }
    // A box without a ratio fitted to its content fits to what that content makes of the rows
    // its percentage height or height limits now resolve against (a wrapping column breaks
    // its lines at such a maximum height).
    bool inline_auto_margin = s.margin.left.is_auto() || s.margin.right.is_auto();
    bool fitted = inline_alignment(s) != AlignItems::Stretch || inline_auto_margin;
    if (!has_ratio(s) && s.size.width.is_auto() && fitted && (percent(s.size.height) || percent_limits)) {
      ContentSizes sizes{context_.content_width(item.id, ContentWidth::Min, area_height),
                         context_.content_width(item.id, ContentWidth::Max, area_height)};
      ib.width = clamp_size(
          fit_content_width(context_, item.id, item_box, item_limits, ib.area_width - horizontal(ib.margin), sizes),
          item_limits.min_width, item_limits.max_width);
      in.width = ib.width;
    }
    if (!resolve(s.size.height, area_height) && align == AlignItems::Stretch && !auto_margin) {
      std::optional<float> max_height = item_limits.max_height;
      // A box with a ratio whose width follows a height that normal alignment stretched stops
      // where its maximum width stops it, unless its content, laid out at that width, is taller.
      bool normal = !s.align_self && !style_.align_items;
      if (normal && has_ratio(s) && s.size.width.is_auto() && !width_stretched(s) && item_limits.max_width) {
        // A minimum width above the maximum wins over it.
        float widest = std::max(*item_limits.max_width, item_limits.min_width.value_or(0));
        float cap = std::max(widest / *s.aspect_ratio, item_box.least_height());
        if (s.min_size.height.is_auto() && content_minimum_along(s, s.overflow.y)) {
          LayoutInput content = in;
          content.width = widest;
          content.content_height = true;
          cap = std::max(cap, context_.layout(item.id, content, false).size.height);
        }
        max_height = std::min(max_height.value_or(cap), cap);
      }
      // An item without a ratio, of a width of its own, that lines up by baselines along its
      // column is laid out for that before the columns are sized, where its percentage margins
      // resolve to nothing: across flexible rows, which take that layout's height, they stay
      // out of its stretched height, though they still place it.
      float stretch_margins = vertical(ib.margin);
      bool flexible_rows =
          std::any_of(rows_.begin() + item.area.row_start, rows_.begin() + item.area.row_end,
                      [](const GridTrack& t) { return t.sizing.max.kind == MaxTrackSize::Kind::Fraction; });
      bool baseline_fixed_width =
          flexible_rows && !has_ratio(s) && resolve(s.size.width, std::nullopt) &&
          s.justify_self.value_or(style_.justify_items.value_or(AlignItems::Stretch)) == AlignItems::Baseline;
      if (baseline_fixed_width) stretch_margins = vertical(resolve_edges(s.margin, std::nullopt));
      in.height = clamp_size(area_height - stretch_margins, item_limits.min_height, max_height);
      // A box with a ratio that its width did not stretch takes its width from this height, and
      // no less than its content's least width.
      if (has_ratio(s) && s.size.width.is_auto() && !width_stretched(s)) {
        float width = *in.height * *s.aspect_ratio;
        // Normal alignment lets the ratio win over that least width unless the item's automatic
        // minimum height holds it: some row it spans follows its items' minimums, and its own
        // minimum height is automatic.
        bool rows_follow_minimums =
            std::any_of(rows_.begin() + item.area.row_start, rows_.begin() + item.area.row_end,
                        [](const GridTrack& t) { return t.sizing.min.kind != MinTrackSize::Kind::Length; });
        bool minimum_holds = rows_follow_minimums && s.min_size.height.is_auto();
        if ((minimum_holds || !normal) && s.min_size.width.is_auto() && content_minimum_along(s, s.overflow.x)) {
          // A maximum height (a percentage one of its rows) bounds that least width through the
          // ratio, unless the stretch was asked for.
          // It is found at that height, where boxes inside may take their widths from it.
          float least = width_at_height(context_, item.id, ContentWidth::Min, *in.height, ib.area_width)
                            .value_or(context_.content_width(item.id, ContentWidth::Min)) +
                        item_box.inset_width();
          if (auto cap = resolve(s.max_size.height, area_height); cap && normal)
            least = std::min(least, std::max(*cap, item_box.inset_height()) * *s.aspect_ratio);
          width = std::max(width, least);
        }
        ib.width = clamp_size(width, item_limits.min_width, item_limits.max_width);
        in.width = ib.width;
        // Normal alignment only lends the ratio the rows' height: a width its limits widened
        // (its padding and border among them) gives the height back through the ratio.
        if (normal && ib.width > width)
          in.height = std::max(*in.height, clamp_size(ib.width / *s.aspect_ratio, item_limits.min_height, max_height));
        // Stretched by normal alignment (not on purpose), it still grows to its content laid
        // out at that width: for a grid, the rows sized within the height the ratio gives. Its
        // children's percentages then resolve against the height its ratio gives, as in its own
        // layout.
        if (normal && s.min_size.height.is_auto() && content_minimum_along(s, s.overflow.y)) {
          LayoutInput own = in;
          own.height.reset();
          float grown = context_.layout(item.id, own, false).size.height;
          if (grown > *in.height && grown > ib.width / *s.aspect_ratio) in = own;
        }
      }
    }
    // A box without a ratio that shrinks to fit its column finds its content's widths at the
    // height its rows stretched it to, or its percentage height resolves to against them:
    // boxes inside it may take their widths from it.
    std::optional<float> rows_height = in.height;
    if (!rows_height && percent(s.size.height))
      rows_height = clamp_size(*resolve(s.size.height, area_height), item_limits.min_height, item_limits.max_height);
    if (rows_height && !has_ratio(s) && s.size.width.is_auto() && !stretches_width(s)) {
      if (auto min = width_at_height(context_, item.id, ContentWidth::Min, *rows_height, ib.area_width)) {
        ContentSizes sizes{*min, *width_at_height(context_, item.id, ContentWidth::Max, *rows_height, ib.area_width)};
        float available = ib.area_width - horizontal(ib.margin);
        ib.width = clamp_size(fit_content_width(context_, item.id, item_box, item_limits, available, sizes),
                              item_limits.min_width, item_limits.max_width);
        in.width = ib.width;
      }
    }
    LayoutOutput out = context_.layout(item.id, in, false);

    float free_x = ib.area_width - ib.width - horizontal(ib.margin);
    float x = ib.margin.left;
    if (s.margin.left.is_auto() && s.margin.right.is_auto()) {
      x += std::max(free_x, 0.0f) / 2;
    } else if (s.margin.left.is_auto()) {
      x += std::max(free_x, 0.0f);
    } else if (!s.margin.right.is_auto()) {
      x += align_offset(inline_alignment(s), free_x) + inline_shift[i];
    }
    float free_y = area_height - out.size.height - vertical(ib.margin);
    float y = ib.margin.top;
    if (s.margin.top.is_auto() && s.margin.bottom.is_auto()) {
      y += std::max(free_y, 0.0f) / 2;
    } else if (s.margin.top.is_auto()) {
      y += std::max(free_y, 0.0f);
    } else if (!s.margin.bottom.is_auto()) {
      y += align_offset(align, free_y) + shims_[i];
    }
    Point<float> location{box.left() + columns_[item.area.column_start].position + x,
                          box.top() + rows_[item.area.row_start].position + y};
    if (item.area.row_start == first_row) {
      // One that keeps to the start instead shares nothing.
      bool shares = in_baseline_group_[i];
      std::pair<int, int> rank{shares ? 0 : 1, item.area.column_start};
      if (rank < baseline_rank) {
        baseline_rank = rank;
        output.first_baseline = location.y + out.first_baseline.value_or(out.size.height);
      }
    }
    context_.place_child(id_, item.id, location, in, out.size, {ib.area_width, area_height}, perform);
  }
  if (perform) {
    context_.set_box(id_, box.padding, box.border);
    // A child's grid lines, where it has them, bound its containing block; its automatic
    // insets put it at the start of that block, aligned there as an item would be in its area
    // (justify-self normal keeps it at the start).
    Area padding = padding_area(box, output.size);
    for (NodeId child : grid_.absolutes) {
      const Style& s = context_.style(child);
      auto [left, right] =
          absolute_span(s.grid_column, style_.grid_template_columns, grid_.shape.columns_before, columns_, box.left(),
                        inner_width, style_.justify_content, padding.origin.x, padding.origin.x + padding.size.width);
      auto [top, bottom] =
          absolute_span(s.grid_row, style_.grid_template_rows, grid_.shape.rows_before, rows_, box.top(), final_inner,
                        style_.align_content, padding.origin.y, padding.origin.y + padding.size.height);
      Area area{{left, top}, {std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)}};
      AlignItems align = s.align_self.value_or(style_.align_items.value_or(AlignItems::Stretch));
      float align_y = align == AlignItems::Baseline ? 0 : align_offset(align, 1);
      float align_x = align_offset(inline_alignment(s), 1);
      layout_absolute_child(context_, id_, child, area, {area.origin, area.size, {align_x, align_y}}, &padding);
    }
  }
  return output;
}

}  // namespace

LayoutOutput layout_grid(LayoutContext& context, NodeId id, const LayoutInput& input, bool perform) {
  return GridAlgorithm(context, id, input).run(perform);
}

float grid_content_width(LayoutContext& context, NodeId id, ContentWidth which, const ContentBase& base) {
  // content_width reads the containing block's height alone.
  LayoutInput input;
  input.containing_block.height = base.containing_height;
  return GridAlgorithm(context, id, input).content_width(which, intrinsic_child_height(context.style(id), base));
}

bool grid_width_follows_height(LayoutContext& context, NodeId id) {
  bool any = false;
  context.for_each_child(id, [&](NodeId child) { any = any || has_ratio(context.style(child)); });
  return any;
}

float grid_width_at_height(LayoutContext& context, NodeId id, ContentWidth which, float inner_height) {
  return GridAlgorithm(context, id, LayoutInput{}).content_width(which, inner_height);
}

}  // namespace flexbox

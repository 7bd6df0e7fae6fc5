/*
 * Builds the source chips and keeps the view's flyout state in step with the pointer.
 * source_chip_row lays the chips out in rows, and source_chip draws one and attaches its handlers.
 * The hover handler records the chip pointed at in the view's active_item_id and asks for a
 * redraw. During prepaint each chip reports its rectangle, and the one whose name is recorded
 * fills source_flyout. A click goes to the shared state instead, and the chip changes only when
 * new source data arrives.
 */
#include "src/ui/settings/source_chips.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/rgb.h"
#include "src/app/app_shared.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/glue/view_measurements.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/source_flyout.h"
#include "src/ui/state/source_actions.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;
using brix_kit::black;
using brix_kit::white;

// The height and the padding serve both to draw a chip and to work its rectangle back out in
// chip_bounds, so the two uses must keep sharing these constants.
constexpr float kChipHeight = 38;
constexpr float kChipPadding = 9;
constexpr float kChipRowGap = 8;
constexpr float kMarkWidth = 14;
// The chip's children stand this far below its top edge.
constexpr float kChipInsetTop = (kChipHeight - 22) / 2;

// Chips and the empty cells of a last row both take this style; if they stretched differently, the
// columns would no longer line up.
void fill_cell(brix::StyleRefinement& style) { components::share_remaining_room(style); }

// Fixed in width and barred from shrinking, so a long title gives way and the mark keeps its
// place.
brix::Div mark_box(brix::AnyElement icon) {
  brix::Div box = brix_kit::h_flex();
  box.style().size.width = Length::pixels(kMarkWidth);
  box.style().flex_shrink = 0;
  box.style().justify_content = brix::AlignContent::Center;
  return std::move(box).child(std::move(icon));
}

// The radius of 8.5 is half the height of 17, which rounds the ends fully. An `extra` of 2 reads
// "+2"; the caller leaves the badge out at 0.
brix::Div more_tags_badge(uint32_t extra, bool dim, const ThemeColors& colors) {
  brix::Div badge = brix_kit::h_flex();
  brix::StyleRefinement& style = badge.style();
  style.size.height = Length::pixels(17);
  brix_kit::set_padding(style, Pixels(5), Pixels(0));
  brix_kit::set_radius(style, Pixels(8.5f));
  style.justify_content = brix::AlignContent::Center;
  style.flex_shrink = 0;
  brix_kit::set_background(style, colors.is_dark ? white(20 / 255.0f) : black(11 / 255.0f));
  if (dim) style.opacity = 0.55f;
  components::set_text_size(style, 10, 11, dim ? colors.text_tertiary : colors.text_secondary);
  style.text.font_weight = brix::FontWeight{components::kSemibold};
  return std::move(badge).child(brix::SharedString("+" + std::to_string(extra)));
}

// The handler holds the view weakly, so a chip does not keep it alive, and owns its copy of the
// name, so it does not depend on the source row it was built from.
auto chip_hover(brix::WeakEntity<SettingsView> weak, brix::SharedString name) {
  return [weak = std::move(weak), name = std::move(name)](bool hovered, brix::ElementWindow&, brix::App& app) {
    (void)glue::update_weak(weak, app, [&](SettingsView& view, brix::Context<SettingsView>& cx) {
      point_at_source_chip(view, name, hovered);
      cx.notify();
    });
  };
}

auto chip_bounds_report(brix::WeakEntity<SettingsView> weak, brix::SharedString name, SourceFlyoutInfo info) {
  return [weak = std::move(weak), name = std::move(name), info = std::move(info)](
             std::span<const brix::Bounds<Pixels>> children, brix::ElementWindow&, brix::App& app) {
    // chip_bounds reads the first and the last child, so an empty list must stop here.
    if (children.empty()) return;
    (void)glue::update_weak(weak, app, [&](SettingsView& view, brix::Context<SettingsView>& cx) {
      // This runs in every frame that lays the chip out. Notifying without the condition would
      // make each frame ask for the next one.
      if (report_source_chip_bounds(view, name, info, chip_bounds(children))) cx.notify();
    });
  };
}

}  // namespace

// Going from chip A to chip B, the events may come as "enter B, leave A": the name is then B, and
// leaving A does not match it. In the other order the name is cleared and then set to B. Both end
// with B.
void point_at_source_chip(SettingsView& view, const brix::SharedString& name, bool entered) {
  if (entered) {
    if (!view.active_item_bounds) view.source_flyout.reset();
    view.active_item_id = name;
  } else if (view.active_item_id && view.active_item_id->view() == name.view()) {
    // Only the name goes. The bounds and the flyout's content stay, so the next chip entered does
    // not find the bounds missing and does not reset the flyout.
    view.active_item_id.reset();
  }
}

bool report_source_chip_bounds(SettingsView& view, const brix::SharedString& name, const SourceFlyoutInfo& info,
                               brix::Bounds<Pixels> rect) {
  if (!glue::store_item_bounds(view.active_item_id, view.active_item_bounds, name, rect)) return false;
  // Content and place are replaced together, so the flyout cannot show one source's text beside
  // another source's chip.
  view.source_flyout = std::make_unique<SourceFlyout>(SourceFlyout{info, rect});
  return true;
}

// Without `active` the theme's card colours apply and `on` is not looked at. On the active page a
// chip that is off stays fainter than one that is on, even under the pointer: in the dark theme
// its background rises from 3/255 to 12/255, still below the 20/255 of a resting chip that is on.
SourceChipColors source_chip_colors(bool active, bool on, bool hovered, const ThemeColors& colors) {
  const bool dark = colors.is_dark;
  if (!active) {
    return {hovered ? colors.card_hover : colors.card_background,
            hovered ? (dark ? white(32 / 255.0f) : black(24 / 255.0f)) : colors.border, colors.text};
  }
  if (on) {
    if (dark) return {white((hovered ? 29 : 20) / 255.0f), white((hovered ? 50 : 32) / 255.0f), colors.text};
    return {white(hovered ? 1.0f : 230 / 255.0f), black((hovered ? 40 : 24) / 255.0f), colors.text};
  }
  if (dark) return {white((hovered ? 12 : 3) / 255.0f), white((hovered ? 26 : 8) / 255.0f), white(107 / 255.0f)};
  return {white((hovered ? 128 : 64) / 255.0f), black((hovered ? 22 : 10) / 255.0f), black(0.4f)};
}

// Needs at least one slot in `tags`, as the count starts at the second; the first is the one the
// chip shows. Slots with an empty label are not counted. With the labels "a", "b" and "" and
// `more_tags` 2, the result is 1 + 2 = 3.
uint32_t extra_tag_count(const app::SourceRow& source) {
  const auto named = std::count_if(source.tags.begin() + 1, source.tags.end(),
                                   [](const app::TagChip& tag) { return !tag.label.view().empty(); });
  return static_cast<uint32_t>(named) + source.more_tags;
}

// Needs at least one child, in order from left to right. If the first child starts at (109, 58)
// and the last starts at x 200 and is 14 wide, the chip starts at (100, 50) and is 214 - 109 + 18
// = 123 wide and 38 high.
brix::Bounds<Pixels> chip_bounds(std::span<const brix::Bounds<Pixels>> children) {
  const brix::Bounds<Pixels>& first = children.front();
  const brix::Bounds<Pixels>& last = children.back();
  const float width = last.origin.x.value + last.size.width.value - first.origin.x.value + 2 * kChipPadding;
  return {{Pixels(first.origin.x.value - kChipPadding), Pixels(first.origin.y.value - kChipInsetTop)},
          {Pixels(width), Pixels(kChipHeight)}};
}

std::vector<brix::AnyElement> source_chip_row(std::span<const app::SourceRow> sources, size_t columns,
                                              SettingsView& view, bool active, const ThemeColors& colors,
                                              brix::Window& window, brix::Context<SettingsView>& cx) {
  // With 0 columns the loop below would never advance.
  columns = std::max<size_t>(columns, 1);
  std::vector<brix::AnyElement> rows;
  for (size_t start = 0; start < sources.size(); start += columns) {
    brix::Div row = brix_kit::h_flex();
    row.style().size.width = Length::fraction(1);
    brix_kit::set_gap(row.style(), Pixels(kChipRowGap));
    // The last row may be short: 5 sources in 3 columns give the rows 0 to 2 and 3 to 4, and the
    // second row then gets one empty cell.
    const size_t end = std::min(start + columns, sources.size());
    for (size_t i = start; i < end; ++i)
      row = std::move(row).child(brix::AnyElement(source_chip(view, sources[i], active, colors, window, cx)));
    for (size_t filler = end - start; filler < columns; ++filler) {
      brix::Div cell;
      fill_cell(cell.style());
      row = std::move(row).child(brix::AnyElement(std::move(cell)));
    }
    rows.emplace_back(std::move(row));
  }
  return rows;
}

brix::Div source_chip(SettingsView& view, const app::SourceRow& source, bool active, const ThemeColors& colors,
                      brix::Window& window, brix::Context<SettingsView>& cx) {
  // A locked source is never `on`, even if it is subscribed. `dim` applies only on the active
  // page, so on other pages no chip is faded.
  const bool clickable = active && !source.locked;
  const bool on = clickable && source.subscribed;
  const bool dim = active && !on;
  // Taken from the view's recorded name and not from the pointer, so the highlighted chip is the
  // one the flyout belongs to.
  const bool hovered = view.active_item_id && view.active_item_id->view() == source.channel.view();
  const SourceChipColors look = source_chip_colors(active, on, hovered, colors);

  brix::Div chip = brix_kit::h_flex().id(brix::ElementId::named_child("src-chip", source.channel));
  brix::StyleRefinement& style = chip.style();
  fill_cell(style);
  style.size.height = Length::pixels(kChipHeight);
  brix_kit::set_padding(style, Pixels(kChipPadding), Pixels(0));
  brix_kit::set_gap(style, Pixels(6));
  brix_kit::set_radius(style, Pixels(6));
  brix_kit::set_border(style, Pixels(1), look.border);
  brix_kit::set_background(style, look.background);
  if (clickable) {
    style.mouse_cursor = components::kPointingHand;
    // Fixed when the chip is built: a second click before the new view data arrives sends the
    // same choice again instead of undoing the first.
    chip = std::move(chip).on_click(
        [shared = view.shared, channel = std::string(source.channel.view()), select = !source.subscribed](
            const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
          if (shared) state::set_channel(*shared, channel, select);
        });
  }
  // Attached whether or not the chip is clickable, so locked sources and the pages of other
  // designers get their flyouts too.
  chip = std::move(chip)
             .on_hover(chip_hover(cx.weak_entity(), source.channel))
             .on_children_prepainted(chip_bounds_report(cx.weak_entity(), source.channel, source_flyout_info(source)));

  brix::Div title = components::text_box(source.source_title, 13, 18, look.title);
  components::keep_on_one_line(title.style());
  fill_cell(title.style());
  // The title gives up room to the tag, the badge and the marks, but keeps at least 36 px.
  title.style().min_size.width = Length::pixels(36);
  chip = std::move(chip)
             .child(brix::AnyElement(components::thumb_image(source.favicon.view(), dim, colors, window, cx.app())))
             .child(brix::AnyElement(std::move(title)));
  // styled_block may give nothing, and the chip then goes without a tag.
  if (std::optional<brix::Div> tag = components::styled_block(source.tags[0], colors.is_dark, false, true, dim, 56))
    chip = std::move(chip).child(brix::AnyElement(std::move(*tag)));
  if (const uint32_t extra = extra_tag_count(source); extra >= 1)
    chip = std::move(chip).child(brix::AnyElement(more_tags_badge(extra, dim, colors)));
  const brix::Hsla mark = dim ? colors.text_tertiary : colors.text_secondary;
  // A locked source is not clickable, so a chip carries the lock or the check mark, not both.
  if (source.locked)
    chip = std::move(chip).child(
        brix::AnyElement(mark_box(brix::AnyElement(brix_kit::Icon("icons/lock.svg").color(mark).render(cx.app())))));
  if (clickable) {
    brix::Div check =
        mark_box(brix::AnyElement(brix_kit::Icon("icons/check.svg").color(colors.accent).render(cx.app())));
    // An unselected chip keeps its check mark, fully transparent, so that selecting it does not
    // shift or narrow the title.
    check.style().opacity = source.subscribed ? 0.95f : 0.0f;
    chip = std::move(chip).child(brix::AnyElement(std::move(check)));
  }
  return chip;
}

brix::Div flyout_tag_line(brix::SharedString text, const ThemeColors& colors) {
  return components::text_box(std::move(text), 11, 16, colors.text_secondary);
}

}  // namespace kivora::ui::settings

/*
 * Turns a source row into the flyout's content, works out where the card goes and builds it on
 * each draw. The overlay takes content and anchor from the view, sizes the card by its last
 * measured height or, before any, by an estimate from the texts, and feeds the resulting place to
 * springs that move it. After layout the card reports its real height back to the view, so the
 * next draw can place it exactly. The estimate mirrors the rows flyout_content adds and should
 * change along with them.
 */
#include "src/ui/settings/source_flyout.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/motion/spring.h"
#include "kit/theme/rgb.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/glue/view_measurements.h"
#include "src/ui/settings/render_metrics.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/source_chips.h"
#include "src/ui/theme/theme_colors.h"
#include "src/ui/widget/style_ops.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;
using brix_kit::black;
using brix_kit::white;

// Drives the open value between 0 and 1, which is used directly as the card's opacity.
const brix_kit::SpringSettings kOpenSpring =
    brix_kit::SpringSettings::of(brix::Duration(0, 240'000'000), 0.86f, 0.002f);
// Drives the card's left and top edges, in pixels, towards the place beside the current chip.
const brix_kit::SpringSettings kGlideSpring = brix_kit::SpringSettings::of(brix::Duration(0, 260'000'000), 0.86f, 0.1f);

// Where the card stands out from the main area's own edges.
constexpr float kEdgeMargin = 12;
// Kept between chip and card on whichever side the card opens.
constexpr float kChipGap = 6;
// The padding around the card's content, which its measurement leaves out.
constexpr float kCardPadding = 12;
// One figure for every card width and script; it serves only the estimate, so a wrong guess lasts
// until the card has been measured.
constexpr float kCharactersPerLine = 38;
// At this width two chips and their 6 px gap take 246 px, which fits the 276 px inside the padding
// of a 300 px card.
constexpr float kTagChipWidth = 120;

// Unicode scalar values: every byte but UTF-8's continuation bytes starts one.
size_t characters(std::string_view text) {
  // For "猫", three bytes in UTF-8, only the lead byte passes the test, so it counts as one
  // character.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Rounds up and never goes below one line: 38 characters give 1, 39 give 2, and an empty text
// gives 1, so callers skip empty texts themselves. Word breaks are not considered.
float wrapped_lines(std::string_view text) {
  return std::max(std::ceil(static_cast<float>(characters(text)) / kCharactersPerLine), 1.0f);
}

brix::SharedString shared(std::string text) { return brix::SharedString(std::move(text)); }

// A radius of half the 20 px height makes the ends round. The pill doesn't shrink, so in a tight
// row the text beside it gives way. Without a weight the font weight is left unset.
brix::Div pill(brix::SharedString text, float padding, brix::Hsla background, brix::Hsla color,
               std::optional<float> weight) {
  brix::Div box = brix_kit::h_flex();
  brix::StyleRefinement& style = box.style();
  style.size.height = Length::pixels(20);
  brix_kit::set_padding(style, Pixels(padding), Pixels(0));
  brix_kit::set_radius(style, Pixels(10));
  style.justify_content = brix::AlignContent::Center;
  style.flex_shrink = 0;
  brix_kit::set_background(style, background);
  components::set_text_size(style, 11, 12, color);
  if (weight) style.text.font_weight = brix::FontWeight{*weight};
  return std::move(box).child(std::move(text));
}

// The name column takes the room that thumbnail and rate leave, which pushes the rate pill to the
// card's right edge.
brix::Div flyout_header(const SourceFlyoutInfo& info, uint8_t language, const ThemeColors& colors, brix::Window& window,
                        brix::App& app) {
  brix::Div name_column = brix_kit::v_flex();
  components::share_remaining_room(name_column.style());
  name_column =
      std::move(name_column)
          .child(brix::AnyElement(components::text_box(info.source_name, 13, 18, colors.text, components::kSemibold)));
  brix::Div header = brix_kit::h_flex();
  brix_kit::set_gap(header.style(), Pixels(8));
  header = std::move(header)
               .child(brix::AnyElement(components::thumb_image(info.thumbnail.view(), false, colors, window, app)))
               .child(brix::AnyElement(std::move(name_column)));
  if (info.daily_rate.view().empty()) return header;
  const brix::Hsla background = colors.is_dark ? white(24 / 255.0f) : black(13 / 255.0f);
  return std::move(header).child(
      brix::AnyElement(pill(shared(i18n::tr_format(language, "~{}/day", info.daily_rate.view())), 8, background,
                            colors.text_tertiary, std::nullopt)));
}

// Reads the slots first and first + 1, so first must not exceed 2. Slots for which styled_block
// returns nothing are skipped and leave no gap.
brix::Div tag_row(const SourceFlyoutInfo& info, size_t first, const ThemeColors& colors) {
  brix::Div row = brix_kit::h_flex();
  brix_kit::set_gap(row.style(), Pixels(6));
  for (size_t i = first; i < first + 2; ++i) {
    if (std::optional<brix::Div> chip =
            components::styled_block(info.tags[i], colors.is_dark, false, false, false, kTagChipWidth))
      row = std::move(row).child(brix::AnyElement(std::move(*chip)));
  }
  return row;
}

// Lays the four slots out two by two. The caller has checked that the first slot has a label.
brix::Div tag_block(const SourceFlyoutInfo& info, const ThemeColors& colors) {
  brix::Div block = brix_kit::v_flex();
  brix_kit::set_gap(block.style(), Pixels(4));
  block = std::move(block).child(brix::AnyElement(tag_row(info, 0, colors)));
  // An empty third slot ends the block, and with it the "+n" pill, which belongs to the second
  // row; a row is expected to fill its slots from the front before it counts more tags.
  if (info.tags[2].label.view().empty()) return block;
  brix::Div second = tag_row(info, 2, colors);
  if (info.more_count >= 1) {
    const brix::Hsla background = colors.is_dark ? white(22 / 255.0f) : black(12 / 255.0f);
    second = std::move(second).child(brix::AnyElement(pill(shared("+" + std::to_string(info.more_count)), 7, background,
                                                           colors.text_tertiary, components::kSemibold)));
  }
  return std::move(block).child(brix::AnyElement(std::move(second)));
}

// For members-only sources the tier's name is set into a translated sentence, so "Plus" becomes
// "Members only (Plus)" in English; otherwise the badge text stands as it is.
brix::Div badge_row(const SourceFlyoutInfo& info, uint8_t language, const ThemeColors& colors, brix::App& app) {
  brix::Div row = brix_kit::h_flex();
  brix_kit::set_gap(row.style(), Pixels(6));
  brix::SharedString text =
      info.members_only ? shared(i18n::tr_format(language, "Members only ({})", info.badge.view())) : info.badge;
  brix::Div note = components::text_box(std::move(text), 12, 17, colors.text_tertiary);
  components::share_remaining_room(note.style());
  return std::move(row)
      .child(brix::AnyElement(brix_kit::Icon("icons/lock.svg").color(colors.text_tertiary).render(app)))
      .child(brix::AnyElement(std::move(note)));
}

// Adds the rows from top to bottom and leaves out those without text, so the column's gap appears
// only between rows that exist.
brix::Div flyout_content(const SourceFlyoutInfo& info, uint8_t language, const ThemeColors& colors,
                         brix::Window& window, brix::App& app) {
  brix::Div content = brix_kit::v_flex();
  brix_kit::set_gap(content.style(), Pixels(8));
  content = std::move(content).child(brix::AnyElement(flyout_header(info, language, colors, window, app)));
  // The first slot alone decides whether there is a tag block, the same test that
  // estimated_flyout_height uses for its base.
  if (!info.tags[0].label.view().empty()) content = std::move(content).child(brix::AnyElement(tag_block(info, colors)));
  // The loop owns the returned vector, so each line can be moved out of it without a copy.
  for (std::string& line : source_flyout_lines(info.tags))
    content = std::move(content).child(brix::AnyElement(flyout_tag_line(shared(std::move(line)), colors)));
  if (!info.badge.view().empty())
    content = std::move(content).child(brix::AnyElement(badge_row(info, language, colors, app)));
  if (!info.description.view().empty())
    content = std::move(content).child(
        brix::AnyElement(components::text_box(info.description, 12, 17, colors.text_tertiary)));
  return content;
}

// The padding set here is what the overlay adds back to the measured content height, so both use
// kCardPadding.
void paint_card(brix::StyleRefinement& style, const ThemeColors& colors) {
  brix_kit::set_radius(style, Pixels(8));
  brix_kit::set_padding(style, Pixels(kCardPadding), Pixels(kCardPadding));
  if (colors.is_dark) {
    brix_kit::set_background(style, brix_kit::hsla_from_rgb(44, 44, 44, 250 / 255.0f));
    brix_kit::set_border(style, Pixels(1), white(30 / 255.0f));
  } else {
    brix_kit::set_background(style, brix_kit::hsla_from_rgb(252, 252, 252, 250 / 255.0f));
    brix_kit::set_border(style, Pixels(1), brix_kit::hsla_from_rgb(15, 23, 42, 22 / 255.0f));
  }
  const brix::Hsla shadow = colors.is_dark ? black(66 / 255.0f) : brix_kit::hsla_from_rgb(15, 23, 42, 28 / 255.0f);
  widget::set_box_shadows(style, {brix::BoxShadow{shadow, {Pixels(0), Pixels(3)}, Pixels(10), Pixels(0)}});
}

}  // namespace

SourceFlyoutInfo source_flyout_info(const app::SourceRow& source) {
  SourceFlyoutInfo info;
  info.tags = source.tags;
  info.source_name = source.source_title;
  info.description = source.source_description;
  info.daily_rate = source.news_per_day;
  info.thumbnail = source.favicon;
  info.badge = source.tier_label;
  // Having a tier label is what makes a source members-only; there is no separate flag in the row.
  info.members_only = !source.tier_label.view().empty();
  // The row's count is unsigned. Capping it first keeps a huge value such as 3,000,000,000 from
  // turning negative, which would hide the pill that needs at least 1.
  info.more_count = static_cast<int32_t>(std::min<uint32_t>(source.more_tags, INT32_MAX));
  return info;
}

std::vector<std::string> source_flyout_lines(const std::array<app::TagChip, 4>& tags) {
  std::vector<std::string> lines;
  for (const app::TagChip& tag : tags) {
    // A tag without a description still has its chip, only no line; the loop goes on, since a
    // later tag may have one.
    if (tag.label.view().empty() || tag.description.view().empty()) continue;
    lines.push_back("\u2022 " + std::string(tag.label.view()) + ": " + std::string(tag.description.view()));
  }
  return lines;
}

// Starts from 56 without tags, 80 with one row of them and 104 with two, then adds the texts. A
// 50-character description wraps to 2 lines, so a card without tags comes to 56 + 2 * 18 + 6 = 98.
float estimated_flyout_height(const SourceFlyoutInfo& info) {
  float height = info.tags[0].label.view().empty() ? 56 : !info.tags[2].label.view().empty() ? 104 : 80;
  for (const std::string& line : source_flyout_lines(info.tags)) height += 17 * wrapped_lines(line);
  if (!info.badge.view().empty()) height += 22;
  if (!info.description.view().empty()) height += wrapped_lines(info.description.view()) * 18 + 6;
  return height;
}

// The anchor comes in window coordinates, the result is in the main area's: the rail's width is
// taken off x and the title bar's height off y.
FlyoutPlacement flyout_placement(const RenderMetrics& metrics, brix::Bounds<brix::Pixels> anchor, float height) {
  FlyoutPlacement placement;
  const float content = metrics.content_width;
  // A content width of 1000 gives the full 300, and 280 gives 280 - 24 = 256. Below 224 the width
  // stops at 200.
  placement.width = std::clamp(content - 2 * kEdgeMargin, 200.0f, 300.0f);
  // The lower bound keeps the limit from falling under kEdgeMargin on narrow pages; std::clamp is
  // undefined when its upper limit is below its lower one.
  const float right_limit = std::max(content - placement.width - kEdgeMargin, kEdgeMargin);
  placement.left = std::clamp(anchor.origin.x.value - metrics.rail_target_width, kEdgeMargin, right_limit);
  const float above = anchor.origin.y.value - kTitleBarHeight;
  const float below = above + anchor.size.height.value + kChipGap;
  // Below is preferred, and a card that ends exactly at the bottom margin still fits: 460 + 134 =
  // 594 in a body of 606. Otherwise its bottom edge goes 6 px above the chip.
  const float top = below + height <= metrics.body_height - kEdgeMargin ? below : above - height - kChipGap;
  // A card too tall for either side stops at the top margin, even if it then covers the chip.
  placement.top = std::max(top, kEdgeMargin);
  return placement;
}

std::optional<brix::AnyElement> source_flyout_overlay(SettingsView& view, const RenderMetrics& metrics,
                                                      const app::UiSnapshot& snapshot, const ThemeColors& colors,
                                                      brix::Window& window, brix::Context<SettingsView>& cx) {
  if (view.page != SettingsPage::Designers || !view.open_designer) return std::nullopt;
  brix::App& app = cx.app();
  // Asked for before the early return below, because the value has to keep falling after the
  // pointer has left. The target is 0 then, and the card is still built from the kept content
  // until the value reaches 0.01.
  const float open =
      brix_kit::spring(window, app, "source-flyout-open", view.active_item_id ? 1.0f : 0.0f, kOpenSpring);
  if (open <= 0.01f || !view.source_flyout) return std::nullopt;
  const SourceFlyout& flyout = *view.source_flyout;
  // The measurement comes from an earlier draw, so right after a change of chip it may still
  // describe the previous content; the callback below corrects it.
  const float height = view.measured_extent.value_or(estimated_flyout_height(flyout.info));
  const FlyoutPlacement target = flyout_placement(metrics, flyout.anchor, height);
  // The springs are keyed by name and not by chip, so a new chip only moves their target and the
  // card glides there from where it is.
  const float left = brix_kit::spring(window, app, "source-flyout-x", target.left, kGlideSpring);
  const float top = brix_kit::spring(window, app, "source-flyout-y", target.top, kGlideSpring);

  brix::Div card = brix::div().id("source-flyout");
  brix::StyleRefinement& style = card.style();
  brix_kit::set_absolute(style, Length::pixels(left), Length::pixels(top));
  // Only the position is animated; the width takes its target at once.
  style.size.width = Length::pixels(target.width);
  style.opacity = open;
  paint_card(style, colors);
  card = std::move(card).on_children_prepainted(
      [weak = cx.weak_entity()](std::span<const brix::Bounds<Pixels>> children, brix::ElementWindow&, brix::App& a) {
        // Calling front() on an empty span would be undefined.
        if (children.empty()) return;
        // The only child is the content column, whose bounds leave out the card's padding: a
        // content of 74 px gives 74 + 24 = 98.
        const float extent = children.front().size.height.value + 2 * kCardPadding;
        (void)glue::update_weak(weak, a, [&](SettingsView& v, brix::Context<SettingsView>& c) {
          // Asks for another draw only when the stored height was changed; doing so
          // unconditionally would make every draw cause the next.
          if (glue::store_extent(v.measured_extent, extent)) c.notify();
        });
      });
  return brix::AnyElement(
      std::move(card).child(brix::AnyElement(flyout_content(flyout.info, snapshot.language, colors, window, app))));
}

}  // namespace kivora::ui::settings

/*
 * Draws one imported channel or RSS feed as a bordered panel with a single line inside. The line
 * has the favicon and the texts on the left and the switch with the Delete button on the right. It
 * is built from the inside out: title line with badges, text column, left half, whole line, panel.
 * The same enabled flag mutes the title, the badges and the thumbnail. The left side takes the
 * spare width and gives way first when the panel is narrow.
 */
#include <utility>

#include "framework/app/app.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/app/feed_view.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/settings/feed_cards.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

// Takes the row by value and hands it back, so callers must assign the result. A chip that yields
// no badge leaves the row as it was.
brix::Div with_channel_badge(brix::Div row, const app::TagChip& chip, float max_width, const ThemeColors& colors,
                             bool muted) {
  std::optional<brix::Div> badge = components::styled_block(chip, colors.is_dark, false, true, muted, max_width);
  if (!badge) return row;
  return std::move(row).child(brix::AnyElement(std::move(*badge)));
}

// Puts the badges after the title in a fixed order: format, item count, detail, first tag.
brix::Div channel_title_line(const app::FeedChannelRow& channel, uint8_t language, const ThemeColors& colors) {
  const bool muted = !channel.enabled;
  brix::Div title =
      components::text_box(channel.title, 13, 18, muted ? colors.text_tertiary : colors.text, components::kSemibold);
  components::keep_on_one_line(title.style());
  // Shrinking alone is not enough, because a flex item does not go below its content's width by
  // default. With a minimum of 0 a long title gives up room.
  title.style().flex_shrink = 1;
  title.style().min_size.width = Length::pixels(0);
  brix::Div line = brix_kit::h_flex();
  brix_kit::set_gap(line.style(), Pixels(6));
  // The line needs the same minimum of 0, or its own content would keep it wide and the title
  // would have nothing to yield to.
  line.style().min_size.width = Length::pixels(0);
  line = std::move(line).child(brix::AnyElement(std::move(title)));
  // The two format words read the same in every language.
  const app::TagChip format =
      channel.is_rss
          ? app::TagChip{brix::SharedString::from_static("RSS"), {}, brix::SharedString::from_static("amber")}
          : app::TagChip{brix::SharedString::from_static("JSON"), {}, brix::SharedString::from_static("sky")};
  line = with_channel_badge(std::move(line), format, 68, colors, muted);
  // The count is put into the translated pattern, so 12 items read "12 items" in English; zero is
  // shown too.
  line = with_channel_badge(std::move(line),
                            app::TagChip{brix::SharedString(i18n::tr_format(language, "{} items", channel.item_count)),
                                         {},
                                         brix::SharedString::from_static("neutral")},
                            96, colors, muted);
  if (!channel.detail.empty())
    line =
        with_channel_badge(std::move(line), app::TagChip{channel.detail, {}, brix::SharedString::from_static("indigo")},
                           110, colors, muted);
  // Only the first tag is shown, however many the channel has.
  if (!channel.tags[0].label.empty()) line = with_channel_badge(std::move(line), channel.tags[0], 96, colors, muted);
  return line;
}

}  // namespace

brix::AnyElement feeds_channel_rows(const SettingsView& view, size_t index, const app::FeedChannelRow& channel,
                                    const app::UiSnapshot& snapshot, const ThemeColors& colors, brix::Window& window,
                                    brix::App& app) {
  const uint8_t language = snapshot.language;
  // Muting is for looks only: the subtitle keeps its colour and the controls still work, so a
  // disabled feed can be switched on again.
  const bool muted = !channel.enabled;

  brix::Div subtitle = components::text_box(channel.subtitle, 11, 15, colors.text_secondary);
  components::keep_on_one_line(subtitle.style());
  brix::Div text = brix_kit::v_flex();
  components::share_remaining_room(text.style());
  brix_kit::set_gap(text.style(), Pixels(2));
  text = std::move(text)
             .child(brix::AnyElement(channel_title_line(channel, language, colors)))
             .child(brix::AnyElement(std::move(subtitle)));

  brix::Div left = brix_kit::h_flex();
  // Both the left half and the text column within it share the remaining room, so the width passes
  // down to the title.
  components::share_remaining_room(left.style());
  brix_kit::set_gap(left.style(), Pixels(10));
  left = std::move(left)
             .child(brix::AnyElement(components::thumb_image(channel.favicon.view(), muted, colors, window, app)))
             .child(brix::AnyElement(std::move(text)));

  // The index only makes the element ids distinct; the actions use the channel's id, which does
  // not depend on its place in the list.
  brix::Div controls = feed_controls({"ext-ch-sw", "ext-ch-del"}, index, channel.id.view(), channel.enabled, language,
                                     view.shared, window, app);

  brix::Div line = brix_kit::h_flex();
  line.style().size.width = Length::fraction(1);
  brix_kit::set_gap(line.style(), Pixels(12));
  line.style().justify_content = brix::AlignContent::SpaceBetween;
  line = std::move(line).child(brix::AnyElement(std::move(left))).child(brix::AnyElement(std::move(controls)));

  brix::Div panel = panel_column(colors);
  // Replaces the smaller radius that the panel comes with.
  brix_kit::set_radius(panel.style(), Pixels(8));
  brix_kit::set_padding(panel.style(), Pixels(14), Pixels(11));
  return brix::AnyElement(std::move(panel).child(brix::AnyElement(std::move(line))));
}

}  // namespace kivora::ui::settings

/*
 * Draws one row of the channel grid inside a feed bundle's card. The row builder makes a cell for
 * each channel in the run it is given and fills the rest of the row with empty blocks. A cell
 * shows the channel's selection as the view data has it, and a click sends the opposite selection
 * to the shared state instead of changing the cell.
 */
#include <memory>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "kit/icon/icon.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/rgb.h"
#include "src/app/app_shared.h"
#include "src/app/feed_view.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/settings/feed_cards.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

// A selected cell is lifted by translucent white, more of it on the light page.
brix::Hsla selected_channel_background(bool dark) { return brix_kit::white(dark ? 24 / 255.0f : 242 / 255.0f); }

// Lays out the thumbnail, the label, an optional badge and the check mark, in that order. The
// label takes the room that the other parts leave.
brix::Div bundle_channel_cell(const app::BundleChannelEntry& channel, size_t position, const GridRowInput& input,
                              const ThemeColors& colors, const SettingsView& view, const app::FeedBundleCard& bundle,
                              brix::Window& window, brix::App& app) {
  // The card index, the row and the position together keep element ids distinct across the cards.
  // The second cell in row 0 of card 2 gets the name "ext-b-2-r-0" with the number 1.
  const std::string name = "ext-b-" + std::to_string(input.card_index) + "-r-" + std::to_string(input.row);
  brix::Div cell = brix_kit::h_flex().id(brix::ElementId::named_integer(brix::SharedString(name), position));
  brix::StyleRefinement& style = cell.style();
  components::share_remaining_room(style);
  style.size.height = Length::pixels(36);
  brix_kit::set_padding(style, Pixels(8), Pixels(0));
  brix_kit::set_gap(style, Pixels(6));
  brix_kit::set_radius(style, Pixels(6));
  style.mouse_cursor = components::kPointingHand;
  if (channel.selected) {
    brix_kit::set_border(style, Pixels(1), colors.accent);
    brix_kit::set_background(style, selected_channel_background(colors.is_dark));
  } else {
    brix_kit::set_border(style, Pixels(1), colors.border);
    brix_kit::set_background(style, colors.card_background);
    // Only an unselected cell reacts to hover by changing its background; a selected one keeps its
    // lifted look.
    cell = std::move(cell).hover(brix_kit::background_only(colors.card_hover));
  }
  // The same text serves the accessibility label and the visible one. It is copied into
  // `described` first, because the visible label moves it away further down.
  brix::SharedString label_text(channel_cell_label(channel, input.show_designer));
  brix::A11yProps described;
  described.label = label_text;
  described.toggled = channel.selected ? host::a11y::Toggled::on : host::a11y::Toggled::off;
  // The cell is announced as a check box, so its toggled state has to match the `selected` flag
  // that also picks the colors.
  cell = pressable(std::move(cell), std::move(described), host::a11y::Role::check_box, app)
             .on_click([shared = view.shared, bundle_id = std::string(bundle.id.view()),
                        key = std::string(channel.channel.view()),
                        select = !channel.selected](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
               if (shared) state::set_bundle_channels(*shared, bundle_id, {key}, select);
             });

  brix::Div label =
      components::text_box(std::move(label_text), 12, 16, input.muted ? colors.text_tertiary : colors.text);
  components::share_remaining_room(label.style());
  components::keep_on_one_line(label.style());

  // The check mark takes its 14 pixels even when it is not selected and is then merely
  // transparent. Leaving it out would make the label change width on every toggle.
  brix::Div check = brix_kit::h_flex();
  check.style().size.width = Length::pixels(14);
  check.style().flex_shrink = 0;
  check.style().justify_content = brix::AlignContent::Center;
  check.style().opacity = channel.selected ? 1.0f : 0.0f;
  check = std::move(check).child(brix::AnyElement(
      brix_kit::Icon(brix::SharedString::from_static("icons/check.svg")).color(colors.accent).render(app)));

  cell = std::move(cell)
             .child(brix::AnyElement(components::thumb_image(channel.favicon.view(), input.muted, colors, window, app)))
             .child(brix::AnyElement(std::move(label)));
  // Both steps may yield nothing: a channel may have no badge, and a badge may give no block to
  // draw. The cell then goes straight on to the check mark.
  if (std::optional<CellBadge> badge = channel_cell_badge(channel)) {
    if (std::optional<brix::Div> chip =
            components::styled_block(badge->chip, colors.is_dark, false, true, false, badge->max_width))
      cell = std::move(cell).child(brix::AnyElement(std::move(*chip)));
  }
  return std::move(cell).child(brix::AnyElement(std::move(check)));
}

}  // namespace

// Appends one finished row to `grid`. `input.run` holds the channels of this row and
// `input.columns` the number of cells that a full row has.
void bundle_channel_grid_row(std::vector<brix::AnyElement>& grid, const GridRowInput& input, const ThemeColors& colors,
                             const SettingsView& view, const app::FeedBundleCard& bundle, brix::Window& window,
                             brix::App& app) {
  brix::Div row = brix_kit::h_flex();
  row.style().size.width = Length::fraction(1);
  brix_kit::set_gap(row.style(), Pixels(6));
  size_t position = 0;
  for (const app::BundleChannelEntry* channel : input.run) {
    row = std::move(row).child(
        brix::AnyElement(bundle_channel_cell(*channel, position++, input, colors, view, bundle, window, app)));
  }
  // Fillers share the width like real cells, so a short last row stays aligned with those above.
  // One channel in a grid of three columns gets two fillers and keeps a third of the row.
  for (; position < input.columns; ++position) {
    brix::Div filler;
    components::share_remaining_room(filler.style());
    row = std::move(row).child(brix::AnyElement(std::move(filler)));
  }
  grid.emplace_back(std::move(row));
}

}  // namespace kivora::ui::settings

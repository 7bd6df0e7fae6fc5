/*
 * Builds the card of one imported bundle in the settings view: a header shown in both states and,
 * while the bundle's id is in the view's expanded set, a body with designer chips, selection
 * buttons and a grid of channels. The card is built from the bundle's data and the view's state.
 * Clicks handled here change either the view, through its expanded set and designer filter, or the
 * shared state, through set_bundle_channels. The body takes one BundleChannels result and hands it
 * to the chips, the buttons and the grid, so that the three agree on the filter.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "kit/button/button.h"
#include "kit/icon/icon.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/app/app_shared.h"
#include "src/app/feed_view.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/settings/feed_cards.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;
using components::kPointingHand;

// The English text itself is the lookup key, so a changed wording here needs the same change in
// the translations.
brix::SharedString bundle_text(uint8_t language, std::string_view english) {
  return brix::SharedString(i18n::tr(language, english));
}

// The selected chip's wash of the accent.
brix::Hsla chosen_chip_wash(const ThemeColors& colors) {
  brix::Hsla soft = colors.accent;
  // The alpha replaces the accent's own and does not scale it, so the wash is 0.22 on a dark
  // palette and 0.12 on a light one whatever alpha the accent carries.
  soft.a = colors.is_dark ? 0.22f : 0.12f;
  return soft;
}

brix::AnyElement bundle_badge(brix::SharedString label, std::string_view tone, float max_width,
                              const ThemeColors& colors, bool muted) {
  std::optional<brix::Div> chip = components::styled_block(app::TagChip{std::move(label), {}, brix::SharedString(tone)},
                                                           colors.is_dark, false, true, muted, max_width);
  // styled_block may give no chip. An empty block then takes its place, so callers can append the
  // result as a child without a check.
  return chip ? brix::AnyElement(std::move(*chip)) : brix::AnyElement(brix::div());
}

// The header has two siblings: the expand area, which takes the room left over, and the feed
// controls. With the controls outside the pressable area, a press on one of them does not toggle
// the card as well. Being disabled mutes the colors but leaves the expand area working, so a
// disabled bundle can still be opened and closed.
brix::Div bundle_header(SettingsView& view, size_t index, const app::FeedBundleCard& bundle, bool expanded,
                        uint8_t language, const ThemeColors& colors, brix::Window& window,
                        brix::Context<SettingsView>& cx) {
  brix::App& app = cx.app();
  const bool muted = !bundle.enabled;
  // The element id comes from the card's position, while the click below captures the bundle's id
  // by value, because it runs after this render and must not reach back into its data.
  brix::Div expand = brix_kit::h_flex().id(brix::ElementId::named_integer("ext-bundle-expand", index));
  components::share_remaining_room(expand.style());
  brix_kit::set_gap(expand.style(), Pixels(10));
  expand.style().mouse_cursor = kPointingHand;
  brix::A11yProps expand_state;
  // The area holds an icon, a picture and two lines of text, so assistive technology is given one
  // name for it, the title, together with its open state.
  expand_state.label = bundle.title;
  expand_state.expanded = expanded;
  expand = pressable(std::move(expand), std::move(expand_state), host::a11y::Role::button, app)
               .on_click(glue::view_click(
                   cx.weak_entity(), [id = bundle.id](SettingsView& v, brix::Window&, brix::Context<SettingsView>& c) {
                     // erase returns how many ids it removed: 1 means the bundle was open and is
                     // now closed, 0 means it was closed and gets inserted. Without the notify the
                     // set would change but the card would not be redrawn for it.
                     if (v.expanded_bundles.erase(id) == 0) v.expanded_bundles.insert(id);
                     c.notify();
                   }));

  brix::SharedString chevron =
      brix::SharedString::from_static(expanded ? "icons/chevron-down.svg" : "icons/chevron-right.svg");
  expand = std::move(expand).child(
      brix::AnyElement(brix_kit::Icon(std::move(chevron)).color(colors.text_secondary).render(app)));
  if (!bundle.favicon.empty()) {
    expand = std::move(expand).child(
        brix::AnyElement(components::thumb_image(bundle.favicon.view(), muted, colors, window, app)));
  } else {
    // Without a favicon a package icon stands in, centered in a 20 by 20 px box that keeps its
    // size when a long title presses on the row.
    brix::Div box = brix_kit::h_flex();
    brix_kit::set_size(box.style(), Length::pixels(20), Length::pixels(20));
    box.style().flex_shrink = 0;
    box.style().justify_content = brix::AlignContent::Center;
    expand = std::move(expand).child(brix::AnyElement(
        std::move(box).child(brix::AnyElement(brix_kit::Icon(brix::SharedString::from_static("icons/package.svg"))
                                                  .color(muted ? colors.text_tertiary : colors.accent)
                                                  .render(app)))));
  }

  brix::Div title =
      components::text_box(bundle.title, 13, 18, muted ? colors.text_tertiary : colors.text, components::kSemibold);
  components::keep_on_one_line(title.style());
  title.style().flex_shrink = 1;
  // A flex child does not shrink below its content's width by default. The zero minimum here and
  // on the row around it lets a long title give way, so that it does not push the badges out.
  title.style().min_size.width = Length::pixels(0);
  // Both counts come from the bundle itself, so a designer filter in the body does not change
  // them. With 3 of 12 selected the English badge reads "3 / 12 channels", and its tone goes from
  // neutral to emerald at the first selected channel.
  const std::string count = i18n::tr_format(language, "{} / {} channels", bundle.selected_count, bundle.channel_count);
  brix::Div title_row = brix_kit::h_flex();
  brix_kit::set_gap(title_row.style(), Pixels(6));
  title_row.style().min_size.width = Length::pixels(0);
  title_row = std::move(title_row)
                  .child(brix::AnyElement(std::move(title)))
                  .child(bundle_badge(bundle_text(language, "Bundle"), "indigo", 84, colors, muted))
                  .child(bundle_badge(brix::SharedString(count), bundle.selected_count >= 1 ? "emerald" : "neutral",
                                      132, colors, muted));

  // The separator is added together with the description, so a bundle without one shows its host
  // with no dangling dot.
  std::string second(bundle.host.view());
  if (!bundle.description.empty()) second += " \u00b7 " + std::string(bundle.description.view());
  brix::Div second_line = components::text_box(brix::SharedString(second), 11, 15, colors.text_secondary);
  components::keep_on_one_line(second_line.style());

  brix::Div text = brix_kit::v_flex();
  components::share_remaining_room(text.style());
  brix_kit::set_gap(text.style(), Pixels(2));
  text = std::move(text).child(brix::AnyElement(std::move(title_row))).child(brix::AnyElement(std::move(second_line)));
  expand = std::move(expand).child(brix::AnyElement(std::move(text)));

  brix::Div controls = feed_controls({"ext-bundle-sw", "ext-bundle-del"}, index, bundle.id.view(), bundle.enabled,
                                     language, view.shared, window, app);

  brix::Div header = brix_kit::h_flex();
  brix::StyleRefinement& style = header.style();
  style.size.width = Length::fraction(1);
  brix_kit::set_padding(style, Pixels(14), Pixels(12));
  brix_kit::set_gap(style, Pixels(12));
  style.justify_content = brix::AlignContent::SpaceBetween;
  return std::move(header).child(brix::AnyElement(std::move(expand))).child(brix::AnyElement(std::move(controls)));
}

// The border is 1 px wide in both states and changes color alone, so choosing a chip does not
// shift its neighbors. The label is copied into the accessibility description before it is moved
// into the chip. The click handler is left to the caller.
brix::Div bundle_designer_chip(brix::ElementId id, brix::SharedString label, bool selected, const ThemeColors& colors,
                               brix::App& app) {
  brix::Div chip = brix::div().id(std::move(id));
  brix::StyleRefinement& style = chip.style();
  brix_kit::set_padding(style, Pixels(10), Pixels(4));
  brix_kit::set_radius(style, Pixels(99));
  brix_kit::set_border(style, Pixels(1), selected ? colors.accent : colors.border);
  brix_kit::set_background(style, selected ? chosen_chip_wash(colors) : colors.card_background);
  components::set_text_size(style, 12, 16, selected ? colors.accent : colors.text);
  style.mouse_cursor = kPointingHand;
  brix::A11yProps described;
  described.label = label;
  described.selected = selected;
  return pressable(std::move(chip), std::move(described), host::a11y::Role::button, app).child(std::move(label));
}

// Builds a wrapping row: an "All" chip that clears the filter, then the designers in the bundle's
// order. The chosen chip is read from channels.filter, where empty means all, and not from the
// view, so it matches the channels listed below.
brix::Div bundle_designer_chips(size_t index, const app::FeedBundleCard& bundle, const BundleChannels& channels,
                                uint8_t language, const ThemeColors& colors, brix::Context<SettingsView>& cx) {
  brix::Div row = brix_kit::h_flex();
  row.style().size.width = Length::fraction(1);
  row.style().flex_wrap = brix::FlexWrap::Wrap;
  brix_kit::set_gap(row.style(), Pixels(6));
  row = std::move(row).child(brix::AnyElement(
      bundle_designer_chip(brix::ElementId::named_integer("ext-b-des-all", index), bundle_text(language, "All"),
                           channels.filter.empty(), colors, cx.app())
          .on_click(glue::view_click(cx.weak_entity(),
                                     [id = bundle.id](SettingsView& v, brix::Window&, brix::Context<SettingsView>& c) {
                                       clear_bundle_designer_filter(v, id, c);
                                     }))));
  // The ids need both numbers, the card's and the chip's: the first designer of card 2 is
  // "ext-b-2-des" with 0, which keeps it apart from the first designer of card 3.
  const brix::SharedString name("ext-b-" + std::to_string(index) + "-des");
  for (size_t position = 0; position < bundle.designers.size(); ++position) {
    // A chip shows the designer's title but is compared and filtered by name, so two designers
    // with the same title stay distinct.
    const app::FeedDesigner& designer = bundle.designers[position];
    row = std::move(row).child(
        brix::AnyElement(bundle_designer_chip(brix::ElementId::named_integer(name, position), designer.title,
                                              designer.name.view() == channels.filter, colors, cx.app())
                             .on_click(glue::view_click(
                                 cx.weak_entity(), [id = bundle.id, key = designer.name](
                                                       SettingsView& v, brix::Window&, brix::Context<SettingsView>& c) {
                                   set_bundle_designer_filter(v, id, key, c);
                                 }))));
  }
  return row;
}

// Both buttons pass channels.shown_keys to set_bundle_channels, with true to select and false to
// clear. "Select all" is disabled by all_selected and "Clear" by none_selected, when a press would
// have nothing to change.
brix::Div bundle_selection_actions(SettingsView& view, size_t index, const app::FeedBundleCard& bundle,
                                   const BundleChannels& channels, uint8_t language, const ThemeColors& colors,
                                   brix::App& app) {
  auto select = [&](const char* id, std::string_view label, bool on, bool disabled) {
    // The handler runs after this render, so it owns copies of the bundle's id and the keys. With
    // no shared state a click does nothing.
    return brix::AnyElement(
        brix_kit::Button(brix::ElementId::named_integer(id, index))
            .label(bundle_text(language, label))
            .secondary()
            .disabled(disabled)
            .on_click([shared = view.shared, key = std::string(bundle.id.view()), keys = channels.shown_keys, on](
                          const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
              if (shared) state::set_bundle_channels(*shared, key, keys, on);
            })
            .render(app));
  };
  brix::Div buttons = brix_kit::h_flex();
  brix_kit::set_gap(buttons.style(), Pixels(6));
  buttons = std::move(buttons)
                .child(select("ext-b-sel-all", "Select all", true, channels.all_selected))
                .child(select("ext-b-clr", "Clear", false, channels.none_selected));
  brix::Div row = brix_kit::h_flex();
  row.style().size.width = Length::fraction(1);
  row.style().justify_content = brix::AlignContent::SpaceBetween;
  return std::move(row)
      .child(brix::AnyElement(components::hint_text(bundle_text(language, "Channels in bundle"), colors)))
      .child(brix::AnyElement(std::move(buttons)));
}

brix::Div bundle_body(SettingsView& view, size_t index, const app::FeedBundleCard& bundle, uint32_t columns,
                      uint8_t language, const ThemeColors& colors, brix::Window& window,
                      brix::Context<SettingsView>& cx) {
  // Computed once and kept until the rows are built, since the spans below look into
  // channels.shown.
  const BundleChannels channels = bundle_channels(bundle, view.bundle_designer_filter);
  brix::Div body = brix_kit::v_flex();
  brix::StyleRefinement& style = body.style();
  style.size.width = Length::fraction(1);
  style.padding.top = brix::DefiniteLength::pixels(10);
  style.padding.right = brix::DefiniteLength::pixels(14);
  style.padding.bottom = brix::DefiniteLength::pixels(14);
  style.padding.left = brix::DefiniteLength::pixels(14);
  brix_kit::set_gap(style, Pixels(8));
  // The dividing line belongs to the body, so a collapsed card has none under its header.
  style.border_widths.top = brix::AbsoluteLength::pixels(1);
  style.border_color = colors.border;
  // A filter needs two designers to choose between, so a bundle with fewer gets no chips.
  if (bundle.designers.size() >= 2)
    body =
        std::move(body).child(brix::AnyElement(bundle_designer_chips(index, bundle, channels, language, colors, cx)));
  body = std::move(body).child(
      brix::AnyElement(bundle_selection_actions(view, index, bundle, channels, language, colors, cx.app())));

  std::vector<brix::AnyElement> rows;
  // At least one per row: with zero columns the loop's start would never advance.
  const size_t per_row = std::max<uint32_t>(columns, 1);
  const std::span<const app::BundleChannelEntry* const> shown(channels.shown);
  for (size_t start = 0, row = 0; start < shown.size(); start += per_row, ++row) {
    // Seven channels in three columns give starts 0, 3 and 6 with spans of 3, 3 and 1. The column
    // count is passed as well, because the short last span does not tell it.
    const GridRowInput input{shown.subspan(start, std::min(per_row, shown.size() - start)),
                             row,
                             index,
                             channels.show_designer,
                             !bundle.enabled,
                             static_cast<uint32_t>(per_row)};
    bundle_channel_grid_row(rows, input, colors, view, bundle, window, cx.app());
  }
  brix::Div grid = brix_kit::v_flex();
  grid.style().size.width = Length::fraction(1);
  brix_kit::set_gap(grid.style(), Pixels(6));
  for (brix::AnyElement& row : rows) grid = std::move(grid).child(std::move(row));
  return std::move(body).child(brix::AnyElement(std::move(grid)));
}

}  // namespace

brix::AnyElement imported_bundle_card(SettingsView& view, size_t index, const app::FeedBundleCard& bundle,
                                      uint32_t columns, uint8_t language, const ThemeColors& colors,
                                      brix::Window& window, brix::Context<SettingsView>& cx) {
  // Openness goes by the bundle's id, not by its position, so it stays with the bundle when the
  // list is reordered.
  const bool expanded = view.expanded_bundles.contains(bundle.id);
  brix::Div card = panel_column(colors);
  brix_kit::set_radius(card.style(), Pixels(8));
  // Clips the contents to the card, so that square children do not cover its 8 px rounded corners.
  card.style().overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  card = std::move(card).child(
      brix::AnyElement(bundle_header(view, index, bundle, expanded, language, colors, window, cx)));
  // A closed card's body is not built at all, which spares the channel lookup and the grid.
  if (expanded)
    card = std::move(card).child(
        brix::AnyElement(bundle_body(view, index, bundle, columns, language, colors, window, cx)));
  return brix::AnyElement(std::move(card));
}

}  // namespace kivora::ui::settings

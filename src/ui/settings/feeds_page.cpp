/*
 * Builds the Feeds page: a header, then a scrolling column with the import card and, depending on
 * what has been imported, the rotation switch, the bundle cards, the channel rows or an empty
 * notice. The snapshot decides what is shown, while the settings view supplies the URL input and
 * the set of expanded bundles. Handlers pass actions on to the shared context or the view instead
 * of altering the elements, so a change shows once the page is built again. Whether anything is
 * imported is worked out once and handed to both header and column, so they agree.
 */
#include <memory>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/stateless_view.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/icon/icon.h"
#include "kit/input/text_input.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/spinner/spinner.h"
#include "kit/theme/rgb.h"
#include "src/app/app_shared.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/command_clicks.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/settings_card.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/components/toggle_switch.h"
#include "src/ui/glue/input_updates.h"
#include "src/ui/glue/preset_editor_clicks.h"
#include "src/ui/settings/feed_cards.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/page_layout.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/state/selection_steps.h"
#include "src/ui/state/setters.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

brix::SharedString feeds_text(uint8_t language, std::string_view english) {
  return brix::SharedString(i18n::tr(language, english));
}

// Each caller needs its own id, because the header's spinner and the import row's are both on the
// page during an import.
brix::AnyElement feeds_loader(const char* id, brix::App& app) {
  return brix::AnyElement(brix_kit::Spinner(id).render(app));
}

// The title takes the spare width, which pushes the actions to the right edge. Without imports
// there is nothing to refresh, so the header ends after the title.
brix::Div feeds_header(const PageContext& page, bool has_imports) {
  const app::UiSnapshot& data = page.snapshot;
  brix::App& app = page.cx.app();
  brix::Div header = brix_kit::h_flex();
  brix::StyleRefinement& style = header.style();
  style.size.width = Length::fraction(1);
  style.padding.top = brix::DefiniteLength::pixels(28);
  style.padding.left = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.bottom = brix::DefiniteLength::pixels(8);
  brix_kit::set_gap(style, Pixels(12));
  style.justify_content = brix::AlignContent::SpaceBetween;

  brix::Div title;
  components::share_remaining_room(title.style());
  title = std::move(title).child(
      brix::AnyElement(components::page_title(feeds_text(data.language, "Feeds"), page.colors.text)));
  header = std::move(header).child(brix::AnyElement(std::move(title)));
  if (!has_imports) return header;

  // An import counts as busy here too, so a refresh cannot be started from this button while one
  // runs.
  const bool busy = data.refresh_running || data.import_busy;
  brix::Div actions = brix_kit::h_flex();
  actions.style().flex_shrink = 0;
  brix_kit::set_gap(actions.style(), Pixels(8));
  if (busy) actions = std::move(actions).child(feeds_loader("ext-feeds-refresh-spinner", app));
  actions = std::move(actions).child(brix::AnyElement(brix_kit::Button("ext-feeds-refresh")
                                                          .label(feeds_text(data.language, "Refresh now"))
                                                          .disabled(busy)
                                                          .on_click(components::refresh_now_click(page.view.shared))
                                                          .render(app)));
  return std::move(header).child(brix::AnyElement(std::move(actions)));
}

// A plain box made to behave as a button: it gets an id, the keyboard and accessibility setup, a
// hover style and a click handler, since it does not use the button component.
brix::Div feed_spec_link(const PageContext& page) {
  const uint8_t language = page.snapshot.language;
  brix::App& app = page.cx.app();
  brix::Div link = brix_kit::h_flex().id("ext-open-feed-spec");
  brix::StyleRefinement& style = link.style();
  brix_kit::set_gap(style, Pixels(4));
  brix_kit::set_padding(style, Pixels(6), Pixels(2));
  brix_kit::set_radius(style, Pixels(4));
  style.mouse_cursor = components::kPointingHand;
  // Only the opacity is set, so the rest of the link's style stays as it is under the pointer.
  brix::StyleRefinement hovered;
  hovered.opacity = 0.8f;
  brix::SharedString text = feeds_text(language, "JSON format spec");
  // The label has to be copied from the text before the text is moved into its box further down.
  brix::A11yProps described;
  described.label = text;
  return pressable(std::move(link), std::move(described), host::a11y::Role::button, app)
      .hover(std::move(hovered))
      .on_click([shared = page.view.shared, language](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
        state::open_feed_spec(shared.get(), language);
      })
      .child(brix::AnyElement(components::text_box(std::move(text), 12, 16, page.colors.accent, 500)))
      .child(brix::AnyElement(brix_kit::Icon(brix::SharedString::from_static("icons/external-link.svg"))
                                  .color(page.colors.accent)
                                  .render(app)));
}

// The last import's message: its error in red, else its result in green.
std::optional<brix::Div> feed_import_message(const app::UiSnapshot& data, const ThemeColors& colors) {
  // An error takes precedence: if both an error and a notice are set, only the error is shown.
  // With neither, no block is returned and the card gets no empty coloured strip.
  const bool failed = !data.import_error.empty();
  if (!failed && data.import_notice.empty()) return std::nullopt;
  // One tint serves both the border and the background, so the two cannot drift apart; the text
  // keeps the normal colour for legibility.
  const uint32_t tint = failed ? 0xEF4444 : 0x10B981;
  const brix::Hsla border = brix_kit::rgb(tint, 0.4f);
  // About 0.10 opacity, a quarter of the border's 0.4, so the edge stands out from the fill.
  const brix::Hsla wash = brix_kit::rgb(tint, 26 / 255.0f);
  brix::Div block = components::text_box(failed ? data.import_error : data.import_notice, 12, 17, colors.text);
  brix::StyleRefinement& style = block.style();
  style.size.width = Length::fraction(1);
  brix_kit::set_radius(style, Pixels(6));
  brix_kit::set_border(style, Pixels(1), border);
  brix_kit::set_background(style, wash);
  brix_kit::set_padding(style, Pixels(10), Pixels(10));
  return block;
}

// Stacks the title row, the input row and, if there is one, the last import's message. The label
// and the format link are pushed to opposite ends of the title row.
brix::Div feed_import_card(const PageContext& page) {
  const app::UiSnapshot& data = page.snapshot;
  const uint8_t language = data.language;
  brix::App& app = page.cx.app();
  const ThemeColors& colors = page.colors;

  brix::Div label = brix_kit::h_flex();
  brix_kit::set_gap(label.style(), Pixels(8));
  label = std::move(label)
              .child(brix::AnyElement(brix_kit::Icon(brix::SharedString::from_static("icons/link.svg"))
                                          .color(colors.text_tertiary)
                                          .render(app)))
              .child(brix::AnyElement(components::text_box(feeds_text(language, "Import feed URL"), 13, 18, colors.text,
                                                           components::kSemibold)));
  brix::Div title_row = brix_kit::h_flex();
  title_row.style().size.width = Length::fraction(1);
  brix_kit::set_gap(title_row.style(), Pixels(8));
  title_row.style().justify_content = brix::AlignContent::SpaceBetween;
  title_row =
      std::move(title_row).child(brix::AnyElement(std::move(label))).child(brix::AnyElement(feed_spec_link(page)));

  // The view's input must exist before this page is built, since it is dereferenced without a
  // test.
  const brix::Entity<brix_kit::InputState>& url = *page.view.feed_url_input;
  // Text of nothing but white space counts as blank. It is read while building, so the Import
  // button reflects the input as it was at the latest build.
  const bool blank = state::trim_white_space(glue::input_text(url, app)).empty();
  brix::Div field;
  // The field takes the width left by the button, and becomes narrower when the spinner joins the
  // row.
  components::share_remaining_room(field.style());
  field = std::move(field).child(brix_kit::TextInput("ext-import-url", url).render(page.window, app));
  brix::Div input_row = brix_kit::h_flex();
  input_row.style().size.width = Length::fraction(1);
  brix_kit::set_gap(input_row.style(), Pixels(8));
  input_row = std::move(input_row).child(brix::AnyElement(std::move(field)));
  // Tied to the import alone: a refresh shows its spinner in the header and leaves this row
  // unchanged.
  if (data.import_busy) input_row = std::move(input_row).child(feeds_loader("ext-import-spinner", app));
  // Disabled for blank text and during an import, so a second import cannot be submitted here
  // while the first runs. The click handler gets the input itself and not its text at build time.
  input_row =
      std::move(input_row).child(brix::AnyElement(brix_kit::Button("ext-import-submit")
                                                      .label(feeds_text(language, "Import"))
                                                      .disabled(blank || data.import_busy)
                                                      .on_click(glue::submit_feed_url_click(page.cx.weak_entity(), url))
                                                      .render(app)));

  brix::Div card = panel_column(colors);
  // Overrides the panel's own radius of 6, which suits the feed rows' panels that use 8 as well.
  brix_kit::set_radius(card.style(), Pixels(8));
  brix_kit::set_padding(card.style(), Pixels(14), Pixels(14));
  brix_kit::set_gap(card.style(), Pixels(10));
  card = std::move(card).child(brix::AnyElement(std::move(title_row))).child(brix::AnyElement(std::move(input_row)));
  if (std::optional<brix::Div> message = feed_import_message(data, colors))
    card = std::move(card).child(brix::AnyElement(std::move(*message)));
  return card;
}

// The switch's position comes from the snapshot, and a toggle only passes the new value to the
// shared context. Without that context the toggle has no effect.
brix::AnyElement external_only_switch_card(const PageContext& page) {
  const uint8_t language = page.snapshot.language;
  brix_kit::Switch on_off =
      components::toggle_switch("sw-ext-only", language, page.snapshot.external_only_mode, true, true,
                                [shared = page.view.shared](bool on, brix::ElementWindow&, brix::App&) {
                                  if (shared) state::set_external_only_mode(*shared, on);
                                });
  return brix::stateless_view(
      components::SettingsCard("ext-only-row", feeds_text(language, "Rotate imported feeds only"))
          .leading(components::CardIcon{brix::SharedString::from_static("icons/images.svg")})
          .description(feeds_text(language,
                                  "Pause built-in designers and rotate only wallpapers from imported "
                                  "bundles, channels, and RSS feeds."))
          .control(std::move(on_off)),
      page.window);
}

// Shown in place of the bundle and channel sections; it is text only and has no control, as the
// import card above it is the way to start.
brix::AnyElement feeds_empty_card(const PageContext& page) {
  const uint8_t language = page.snapshot.language;
  return brix::stateless_view(
      components::SettingsCard("ext-empty-card", feeds_text(language, "No imported feeds yet"))
          .leading(components::CardIcon{brix::SharedString::from_static("icons/rss.svg")})
          .description(feeds_text(language,
                                  "Paste a thumb.json bundle URL, JSON Feed 1.1 channel URL, or image RSS "
                                  "/ Atom link above to start.")),
      page.window);
}

// Returns the column with just its title in it, for the caller to append cards or rows. The gap
// therefore applies between the title and the first entry as well as between entries.
brix::Div feeds_section(brix::SharedString title, float gap, const ThemeColors& colors) {
  brix::Div column = brix_kit::v_flex();
  column.style().size.width = Length::fraction(1);
  column.style().padding.top = brix::DefiniteLength::pixels(8);
  brix_kit::set_gap(column.style(), Pixels(gap));
  return std::move(column).child(brix::AnyElement(components::section_title(std::move(title), colors.text)));
}

// The hint and the import card are there in every case, so a first feed can be added; what follows
// depends on the snapshot.
brix::Div feeds_scroll_column(const PageContext& page, bool has_imports) {
  const app::UiSnapshot& data = page.snapshot;
  const uint8_t language = data.language;
  brix::Div column = brix_kit::v_flex();
  brix::StyleRefinement& style = column.style();
  style.size.width = Length::fraction(1);
  style.padding.left = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.bottom = brix::DefiniteLength::pixels(24);
  brix_kit::set_gap(style, Pixels(8));
  column = std::move(column)
               .child(brix::AnyElement(components::hint_text(
                   feeds_text(language,
                              "Subscribe to third-party thumb.json bundles, JSON Feed 1.1 wallpaper "
                              "channels, or image RSS / Atom feeds via HTTP(S) URL."),
                   page.colors)))
               .child(brix::AnyElement(feed_import_card(page)));
  // Rotating imported feeds alone has a meaning only once there are some, so the switch is left
  // out until then.
  if (has_imports) column = std::move(column).child(external_only_switch_card(page));
  if (!data.feed_bundles.empty()) {
    // Computed once for all the bundle cards, so they share the same number of columns.
    const uint32_t columns = channel_columns(page.content_width, page.side_padding);
    brix::Div bundles = feeds_section(feeds_text(language, "Imported bundles"), 8, page.colors);
    // The index is the bundle's place in the snapshot, so it can change as bundles come and go;
    // the bundle's own id is what the expanded set stores.
    for (size_t index = 0; index < data.feed_bundles.size(); ++index) {
      bundles = std::move(bundles).child(imported_bundle_card(page.view, index, data.feed_bundles[index], columns,
                                                              language, page.colors, page.window, page.cx));
    }
    column = std::move(column).child(brix::AnyElement(std::move(bundles)));
  }
  // A list of its own with indexes from 0 again, so a row and a bundle card can have the same
  // index. The section is left out, title included, when the list is empty.
  if (!data.feed_channels.empty()) {
    brix::Div channels = feeds_section(feeds_text(language, "Channels & RSS feeds"), 6, page.colors);
    for (size_t index = 0; index < data.feed_channels.size(); ++index) {
      channels = std::move(channels).child(feeds_channel_rows(page.view, index, data.feed_channels[index], data,
                                                              page.colors, page.window, page.cx.app()));
    }
    column = std::move(column).child(brix::AnyElement(std::move(channels)));
  }
  // The empty card and the two sections exclude each other, because this flag is false only when
  // both lists are empty.
  if (!has_imports) column = std::move(column).child(feeds_empty_card(page));
  return column;
}

}  // namespace

// The expanded set is updated before anything is built, so a lone bundle's card is already open in
// this same pass. With two bundles the set is left alone, and neither is opened here.
brix::AnyElement feeds_page(const PageContext& page) {
  const app::UiSnapshot& data = page.snapshot;
  // A lone bundle opens expanded, and stays so while nothing else is expanded.
  if (data.feed_bundles.size() == 1 && page.view.expanded_bundles.empty())
    page.view.expanded_bundles.insert(data.feed_bundles.front().id);
  // One list is enough: a single RSS feed without bundles already brings in the refresh button and
  // the switch.
  const bool has_imports = !data.feed_bundles.empty() || !data.feed_channels.empty();

  // The header is passed apart from the column, so it is not part of the scrolled content.
  return page_under_header(page, brix::AnyElement(feeds_header(page, has_imports)), "feeds-page-scroll",
                           feeds_scroll_column(page, has_imports));
}

}  // namespace kivora::ui::settings

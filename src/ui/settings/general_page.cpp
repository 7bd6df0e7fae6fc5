/*
 * Builds the General settings page from a UI snapshot and the controls the view keeps. Each call
 * first brings the view's pickers and number inputs in line with the snapshot, then wraps them in
 * a fresh column of cards, and hands that column and the header to the page layout. Switches work
 * differently: a switch is drawn straight from the snapshot's value, and its handler passes a
 * change on to a setter. Edits to the numbers and pickers are not handled by these functions,
 * which only show those controls.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/stateless_view.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/input/text_input.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/select/select.h"
#include "kit/spinner/spinner.h"
#include "src/app/app_shared.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/command_clicks.h"
#include "src/ui/components/settings_card.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/components/toggle_switch.h"
#include "src/ui/glue/input_updates.h"
#include "src/ui/settings/general_pickers.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/page_layout.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/setters.h"
#include "src/ui/theme/theme_colors.h"
#include "src/ui/widget/widget_window.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;
using components::CardIcon;
using components::SettingsCard;

using InputEntity = brix::Entity<brix_kit::InputState>;

// The English text is the lookup key as well as the wording, so rewording a text on this page also
// changes which translation is looked up.
brix::SharedString general_text(uint8_t language, std::string_view english) {
  return brix::SharedString::from_static(i18n::tr(language, english));
}

// The first card's title: what the feeds' refresh is doing, or how the last one went.
brix::SharedString refresh_status(const app::UiSnapshot& snapshot) {
  // A running refresh is checked first, so the previous result stays hidden until it ends. If that
  // result was 3 of 4 feeds, the English title then ends in "3 of 4 feeds OK".
  if (snapshot.refresh_running) return general_text(snapshot.language, "Updating…");
  if (snapshot.has_last_refresh) {
    return brix::SharedString(i18n::tr_format(snapshot.language, "Last update {}: {} of {} feeds OK",
                                              snapshot.last_refresh_time.view(), snapshot.last_refresh_ok,
                                              snapshot.last_refresh_total));
  }
  return general_text(snapshot.language, "Not updated yet");
}

// The title arrives already translated, because refresh_status has to fill numbers into it, while
// the description is still English and is translated here. Without a description the card is left
// with its title and icon.
SettingsCard card(const char* id, std::string_view icon, brix::SharedString title, uint8_t language,
                  std::optional<std::string_view> description) {
  SettingsCard made = SettingsCard(brix::SharedString::from_static(id), std::move(title))
                          .leading(CardIcon{brix::SharedString::from_static(icon)});
  if (description) made = std::move(made).description(general_text(language, *description));
  return made;
}

// A card whose setting cannot be changed now is drawn inactive, its control disabled.
SettingsCard number_card(const char* id, std::string_view icon, std::string_view title, std::string_view description,
                         const InputEntity& input, bool enabled, uint8_t language) {
  // The control is named "input" on each number card, so its id is nested under the card's own id
  // to tell the five inputs apart.
  return card(id, icon, general_text(language, title), language, description)
      .enabled(enabled)
      .control(
          brix_kit::number_input(brix::ElementId::named_child(brix::ElementId(id), "input"), input).disabled(!enabled));
}

// The select brings its own labels and selection, which sync_general_pickers has updated earlier
// in the same general_page call. Only the card's texts, the width and the enabled state are
// decided here.
SettingsCard picker_card(const char* id, std::string_view icon, std::string_view title, std::string_view description,
                         const ChoiceSelect& select, float width, bool enabled, uint8_t language) {
  return card(id, icon, general_text(language, title), language, description)
      .enabled(enabled)
      .control(brix_kit::Select<ChoiceItem>(select).width(Pixels(width)).disabled(!enabled));
}

using SwitchSetter = void (*)(const std::shared_ptr<app::AppShared>& shared, bool on, brix::App& app);

SettingsCard switch_card(const char* id, std::string_view icon, std::string_view title,
                         std::optional<std::string_view> description, const char* switch_id, bool on,
                         SwitchSetter setter, const PageContext& page) {
  const uint8_t language = page.snapshot.language;
  // The handler is run after this call has returned, so it holds its own copy of the shared
  // pointer and a plain function pointer, and nothing that refers to `page`.
  brix_kit::SwitchChangeHandler change = [shared = page.view.shared, setter](bool next, brix::ElementWindow&,
                                                                             brix::App& app) {
    // The setters dereference the pointer without a check of their own, so this test has to stay:
    // in a view that has no shared context a click then changes nothing.
    if (shared) setter(shared, next, app);
  };
  return card(id, icon, general_text(language, title), language, description)
      .control(components::toggle_switch(brix::SharedString::from_static(switch_id), language, on, true, true,
                                         std::move(change)));
}

// The only one of the four setters that uses the app: it stores the choice and then also tells the
// widget host, as storing alone is not what this function relies on to show or hide the widget.
void show_widget(const std::shared_ptr<app::AppShared>& shared, bool on, brix::App& app) {
  state::set_show_widget(*shared, on);
  widget_host::set_widget_visible(shared, on, app);
}
void show_hotspots(const std::shared_ptr<app::AppShared>& shared, bool on, brix::App&) {
  state::set_show_hotspots(*shared, on);
}
void start_at_login(const std::shared_ptr<app::AppShared>& shared, bool on, brix::App&) {
  state::set_autostart(*shared, on);
}
void send_telemetry(const std::shared_ptr<app::AppShared>& shared, bool on, brix::App&) {
  state::set_send_telemetry(*shared, on);
}

SettingsCard refresh_card(const PageContext& page) {
  const app::UiSnapshot& snapshot = page.snapshot;
  // The empty braces mean no description, since the title already carries the state.
  SettingsCard made = card("gen-sync-now", "icons/refresh-cw.svg", refresh_status(snapshot), snapshot.language, {});
  if (snapshot.refresh_running) made = std::move(made).control(brix_kit::Spinner("gen-sync-now-spinner"));
  // The flag that brings the spinner also disables the button, so this card cannot start a second
  // refresh during a running one. Both go back when the page is built from a snapshot with the
  // flag cleared.
  return std::move(made).control(brix_kit::Button("gen-refresh-btn")
                                     .label(general_text(snapshot.language, "Refresh now"))
                                     .disabled(snapshot.refresh_running)
                                     .on_click(components::refresh_now_click(page.view.shared)));
}

// `top` adds to the column's gap of 4 px: with 20 the "System" heading has 24 px between its text
// block and the card above it.
brix::AnyElement section_heading(uint8_t language, std::string_view title, float top, const ThemeColors& colors) {
  brix::Div block;
  block.style().padding.top = brix::DefiniteLength::pixels(top);
  block.style().padding.bottom = brix::DefiniteLength::pixels(2);
  return brix::AnyElement(
      std::move(block).child(brix::AnyElement(components::section_title(general_text(language, title), colors.text))));
}

// Typing is never overwritten: a focused input keeps its text until it is committed.
void sync_number_inputs(const PageContext& page) {
  const SettingsView& view = page.view;
  const app::UiSnapshot& snapshot = page.snapshot;
  brix::App& app = page.cx.app();
  // Pairs each of the view's inputs with its number in the snapshot, by pointer so that no entity
  // handle is copied. A number input added to the page needs an entry here too, or this function
  // will not bring it up to date.
  const std::pair<const std::optional<InputEntity>*, uint32_t> inputs[] = {
      {&view.refresh_minutes_input, snapshot.refresh_minutes}, {&view.concurrency_input, snapshot.concurrency},
      {&view.rotate_minutes_input, snapshot.rotate_minutes},   {&view.news_hours_input, snapshot.news_hours},
      {&view.hotspot_seconds_input, snapshot.hotspot_seconds},
  };
  // One star follows the pointer and the other opens the optional, which must already hold an
  // input, as nothing here checks for an empty one.
  for (const auto& [input, value] : inputs) glue::sync_input_number(**input, value, page.window, app);
}

brix::Div page_header(const PageContext& page) {
  brix::Div header;
  // `style` refers into `header`, so each change through it has to come before the header is moved
  // from in the return statement.
  brix::StyleRefinement& style = header.style();
  style.size.width = Length::fraction(1);
  style.padding.top = brix::DefiniteLength::pixels(28);
  style.padding.bottom = brix::DefiniteLength::pixels(8);
  // The same side padding as the card column in general_page, so that the title and the cards
  // start at the same left edge.
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  return std::move(header).child(
      brix::AnyElement(components::page_title(general_text(page.snapshot.language, "General"), page.colors.text)));
}

}  // namespace

// The view's four General pickers and five number inputs must have been created before this is
// called, since they are dereferenced unchecked.
brix::AnyElement general_page(const PageContext& page) {
  SettingsView& view = page.view;
  const app::UiSnapshot& snapshot = page.snapshot;
  const uint8_t language = snapshot.language;
  brix::Window& window = page.window;
  // Both syncs run before any card is made, so the controls placed below already have the
  // snapshot's language and selections, and its numbers except where the user is typing.
  sync_general_pickers(view, snapshot, window, page.cx);
  sync_number_inputs(page);

  brix::Div column = brix_kit::v_flex();
  brix::StyleRefinement& style = column.style();
  style.size.width = Length::fraction(1);
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.bottom = brix::DefiniteLength::pixels(24);
  brix_kit::set_gap(style, Pixels(4));

  // Governs the two hotspot cards below the switch. With hotspots off they keep their places but
  // are inactive, while the switch itself stays usable so that hotspots can be turned on again.
  const bool hotspots = snapshot.show_hotspots;
  // child() consumes the column and gives it back, so the column is moved out and assigned again
  // on each call. The order of the place calls is the order in which the cards are added.
  auto place = [&](SettingsCard made) {
    column = std::move(column).child(brix::stateless_view(std::move(made), window));
  };
  column = std::move(column).child(section_heading(language, "Wallpapers", 12, page.colors));
  place(refresh_card(page));
  place(number_card("gen-refresh-mins", "icons/clock.svg", "Check for new wallpapers", "Interval in minutes",
                    *view.refresh_minutes_input, true, language));
  // The limits in these descriptions are only words to this page, which passes no range to the
  // input. A changed limit must be changed here and where the input's value is clamped.
  place(number_card("gen-concurrency", "icons/download.svg", "Parallel downloads",
                    "At once, 1 to 16. Lower it on a slow connection.", *view.concurrency_input, true, language));
  place(number_card("gen-rotate-mins", "icons/images.svg", "Change wallpaper", "Interval in minutes",
                    *view.rotate_minutes_input, true, language));
  place(number_card("gen-news-hours", "icons/rotate-ccw-clock.svg", "Show news from the last",
                    "Hours, 8 to 48. Older stories are skipped.", *view.news_hours_input, true, language));
  place(picker_card("gen-strategy", "icons/arrow-up-down.svg", "Order", "Which wallpaper is shown next",
                    *view.strategy_select, 188, true, language));
  place(picker_card("gen-source-memory", "icons/users.svg", "Sources when switching designers",
                    "How source choices carry over to another designer", *view.source_memory_select, 210, true,
                    language));
  column = std::move(column).child(section_heading(language, "System", 20, page.colors));
  place(picker_card("gen-language", "icons/globe.svg", "Language", "Of the app and of the news", *view.language_select,
                    188, true, language));
  place(switch_card("gen-show-widget", "icons/layout-grid.svg", "Show desktop news widget",
                    "Recent news, on the desktop", "sw-show-widget", snapshot.show_widget, show_widget, page));
  place(switch_card("gen-show-hotspots", "icons/target.svg", "Show wallpaper hotspots",
                    "Breathing callout cards explaining visual elements on the wallpaper", "sw-show-hotspots", hotspots,
                    show_hotspots, page));
  place(picker_card("gen-hotspot-mode", "icons/sparkles.svg", "Hotspot display",
                    "Show directly on the wallpaper or only while the news popup is open", *view.hotspot_mode_select,
                    210, hotspots, language));
  place(number_card("gen-hotspot-secs", "icons/clock.svg", "Hotspot cycle interval",
                    "Seconds per group of up to 3 cards (3 to 30)", *view.hotspot_seconds_input, hotspots, language));
  place(switch_card("gen-autostart", "icons/power.svg", "Start at login", {}, "sw-autostart", snapshot.autostart,
                    start_at_login, page));
  place(switch_card("gen-telemetry", "icons/info.svg", "Anonymous usage statistics",
                    "Send non-identifying aggregate app and wallpaper usage counts", "sw-telemetry",
                    snapshot.send_telemetry, send_telemetry, page));

  // The column is moved away here, and `place` still refers to it, so further cards have to be
  // placed before this line.
  return page_under_header(page, brix::AnyElement(page_header(page)), "general-page-scroll", std::move(column));
}

}  // namespace kivora::ui::settings

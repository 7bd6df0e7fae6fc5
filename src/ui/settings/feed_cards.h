#pragma once

// The Feeds page's lists: a card per imported bundle, whose designer chips narrow the grid of
// channel cells it shows when expanded, and a row per imported channel or RSS feed. What the
// cards show comes from the view data alone; which cards are expanded and which designer each
// is narrowed to live in the settings view until it closes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/elements/div/a11y_props.h"
#include "framework/elements/div/div.h"
#include "framework/elements/element.h"
#include "framework/support/shared_string.h"
#include "src/app/designer_view.h"
#include "src/ui/settings/settings_view.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kivora::app {
struct AppShared;
struct UiSnapshot;
struct FeedBundleCard;
struct BundleChannelEntry;
struct FeedChannelRow;
}  // namespace kivora::app

namespace kivora::ui {
struct ThemeColors;
}

namespace kivora::ui::settings {

// How many channel cells, 204 px wide and 6 px apart, fit in a bundle card at this page
// width and side padding; at least one.
uint32_t channel_columns(float content_width, float side_padding);

// Which of a bundle's channels its card lists under the designer chosen on it. A choice counts
// only while the bundle has two designers or more and one of them has that key; otherwise
// every channel is listed.
struct BundleChannels {
  std::string filter;  // the designer's key; empty for all
  std::vector<const app::BundleChannelEntry*> shown;
  std::vector<std::string> shown_keys;
  bool all_selected = true;   // also when none is shown
  bool none_selected = true;  // also when none is shown
  bool show_designer = false;
};
BundleChannels bundle_channels(const app::FeedBundleCard& bundle, const SharedStringMap<brix::SharedString>& filters);

// A channel cell's text: its title, its designer's title when the card mixes designers, and
// its news per day.
std::string channel_cell_label(const app::BundleChannelEntry& channel, bool show_designer);

// The one badge of a channel cell: an aspect ratio other than 16:9, else its tag.
struct CellBadge {
  app::TagChip chip;
  float max_width = 0;
};
std::optional<CellBadge> channel_cell_badge(const app::BundleChannelEntry& channel);

// The designer chips of a bundle card: a designer chosen, replacing the earlier choice, or
// all designers again. Both render the view again, also when nothing changed.
void set_bundle_designer_filter(SettingsView& view, const brix::SharedString& bundle,
                                const brix::SharedString& designer, brix::Context<SettingsView>& cx);
void clear_bundle_designer_filter(SettingsView& view, const brix::SharedString& bundle,
                                  brix::Context<SettingsView>& cx);

// The full-width bordered panel the cards and rows are drawn on.
brix::Div panel_column(const ThemeColors& colors);

// Makes a clickable box of the cards a stop of the keyboard's round, pressed by Enter or
// Space as by the pointer, and tells assistive tools what it is and the state it shows.
brix::Div pressable(brix::Div box, brix::A11yProps state, host::a11y::Role role, brix::App& app);

// A feed's switch and its Delete button, side by side, with ids of these names and the
// card's or row's place: both act on the feed with the id through the store, and do nothing
// without the shared context.
struct FeedControlIds {
  const char* on_off;
  const char* remove;
};
brix::Div feed_controls(const FeedControlIds& ids, size_t index, std::string_view feed, bool enabled, uint8_t language,
                        const std::shared_ptr<app::AppShared>& shared, brix::Window& window, brix::App& app);

// One imported bundle's card, `index` its place among the bundles.
brix::AnyElement imported_bundle_card(SettingsView& view, size_t index, const app::FeedBundleCard& bundle,
                                      uint32_t columns, uint8_t language, const ThemeColors& colors,
                                      brix::Window& window, brix::Context<SettingsView>& cx);

// What a row of a bundle card's channel grid is built from.
struct GridRowInput {
  std::span<const app::BundleChannelEntry* const> run;  // 1 to `columns` channels
  size_t row = 0;
  size_t card_index = 0;
  bool show_designer = false;
  bool muted = false;
  uint32_t columns = 1;
};
// Appends the row: a cell per channel of the run, then empty fillers up to `columns`, so that
// the cells of a short last row are as wide as those above.
void bundle_channel_grid_row(std::vector<brix::AnyElement>& grid, const GridRowInput& input, const ThemeColors& colors,
                             const SettingsView& view, const app::FeedBundleCard& bundle, brix::Window& window,
                             brix::App& app);

// One imported channel or RSS feed's row, `index` its place among them.
brix::AnyElement feeds_channel_rows(const SettingsView& view, size_t index, const app::FeedChannelRow& channel,
                                    const app::UiSnapshot& snapshot, const ThemeColors& colors, brix::Window& window,
                                    brix::App& app);

}  // namespace kivora::ui::settings

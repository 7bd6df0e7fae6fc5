/*
 * Draws one picture that holds the app's UI components in their various states, filled with
 * made-up data. render_components_sheet prepares the inputs, a picture in memory and a favicon on
 * disk, and hands element_render two callbacks: one installs a light or dark palette, the other
 * builds the element tree through sheet. That tree is a single column of three titled sections,
 * filled by settings_cards, group_cards and marks. The view retention switch travels through an
 * environment variable of the process, which is set for the drawing and put back afterwards, as
 * the favicon is deleted.
 */
#include "tools/components_render/components_sheet.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/svg_renderer/decoded_image.h"
#include "framework/window/stateless_view.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/ui/components/badges.h"
#include "src/ui/components/collapsible_group_card.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/settings_card.h"
#include "src/ui/components/source_group_cards.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/components/toggle_switch.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/theme/apply_theme.h"
#include "src/ui/theme/fixed_palette.h"
#include "src/ui/theme/theme_colors.h"
#include "tools/element_render/element_render.h"

namespace components_render {

namespace {

namespace components = kivora::ui::components;
using brix::AnyElement;
using brix::App;
using brix::SharedString;
using brix::Window;

// The size is fixed and not measured from the content, so more rows in a section may call for a
// greater height.
constexpr float kSheetWidth = 560;
constexpr float kSheetHeight = 1320;

// The sheet is drawn and never operated, so the handlers only need the signatures that the cards,
// buttons and switches call.
void ignore_click(const brix::ClickEvent&, brix::ElementWindow&, App&) {}
void ignore_flip(bool, brix::ElementWindow&, App&) {}

// A small picture for the cards' leading images: a diagonal blend of two blues.
brix::ImageSource leading_picture() {
  constexpr uint32_t kSide = 40;
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      // Rows lie one after another, four bytes to a pixel: x = 1, y = 2 starts at byte (2 * 40 +
      // 1) * 4 = 324.
      uint8_t* pixel = &rgba[(y * kSide + x) * 4];
      // Red, green, blue, alpha, unlike the favicon's order. With x and y at most 39, red ends at
      // 20 + 117 = 137 and green at 120 + 78 = 198, so neither cast wraps; a larger kSide or
      // steeper step could pass 255.
      pixel[0] = static_cast<uint8_t>(20 + 3 * x);
      pixel[1] = static_cast<uint8_t>(120 + 2 * y);
      pixel[2] = 230;
      pixel[3] = 255;
    }
  }
  return std::shared_ptr<const brix::DecodedImage>(brix::DecodedImage::from_rgba(kSide, kSide, std::move(rgba)));
}

std::vector<components::SettingsCard> settings_cards(const brix::ImageSource& picture) {
  std::vector<components::SettingsCard> cards;
  cards.push_back(components::SettingsCard("card-title-only", "A card with a title alone"));
  cards.push_back(components::SettingsCard("card-switch", "Show desktop widget")
                      .description("The news of the current wallpaper, on the desktop below every window")
                      .control(components::toggle_switch("sw-show-widget", 0, true, true, true, ignore_flip)));
  cards.push_back(components::SettingsCard("card-button", "Refresh interval")
                      .description("Minutes between two checks of every source")
                      .leading(components::CardIcon{SharedString::from_static("icons/clock.svg")})
                      .control(brix_kit::Button("card-button-refresh").label("Refresh now").on_click(ignore_click))
                      .control(brix_kit::Button("card-button-save").label("Save").primary().on_click(ignore_click)));
  cards.push_back(components::SettingsCard("card-clickable", "JSON format spec")
                      .description("Opens the format page in the browser")
                      .leading(components::CardIcon{SharedString::from_static("icons/rss.svg")})
                      .on_click(ignore_click));
  cards.push_back(components::SettingsCard("card-image", "Imported bundle")
                      .description("A card with an image in front of its title")
                      .leading(picture)
                      .on_click(ignore_click));
  // Has a click handler and a control as well as enabled(false), so the sheet shows the disabled
  // look on a card that would otherwise react.
  cards.push_back(components::SettingsCard("card-disabled", "Start at login")
                      .description("A disabled card: dimmed, without hover, ignoring clicks")
                      .leading(components::CardIcon{SharedString::from_static("icons/power.svg")})
                      .control(components::toggle_switch("sw-disabled", 0, false, false, true, ignore_flip))
                      .on_click(ignore_click)
                      .enabled(false));
  cards.push_back(components::SettingsCard("card-disabled-image", "Custom subscription")
                      .description("A disabled card with an image")
                      .leading(picture)
                      .enabled(false));
  return cards;
}

std::vector<kivora::app::SourceRow> sample_sources() {
  std::vector<kivora::app::SourceRow> sources(5);
  // Parallel to titles and to the five rows: the loop runs over the rows, so a sixth source needs
  // an entry in both arrays. The keys must equal the group keys in group_cards.
  const char* keys[] = {"news", "news", "news", "culture", "culture"};
  const char* titles[] = {"Morning Post", "City Wire", "Evening Brief", "Gallery Notes", "Stage Review"};
  for (size_t i = 0; i < sources.size(); ++i) {
    sources[i].group_key = SharedString::from_static(keys[i]);
    sources[i].source_title = SharedString::from_static(titles[i]);
  }
  // Two of the three news rows are subscribed and both culture rows are locked, which gives the
  // two groups different contents.
  sources[0].subscribed = true;
  sources[1].subscribed = true;
  sources[3].locked = true;
  sources[4].locked = true;
  return sources;
}

// Stands in for the designer page's chip grid: the sources' titles in a row.
brix::Div sample_chip_grid(std::span<const kivora::app::SourceRow> sources, const kivora::ui::ThemeColors& colors) {
  brix::Div grid = brix_kit::h_flex();
  brix_kit::set_gap(grid.style(), brix::Pixels(8));
  for (const kivora::app::SourceRow& source : sources) {
    // child() consumes the div and returns it, so the result has to be assigned back for the next
    // round.
    grid = std::move(grid).child(AnyElement(components::hint_text(source.source_title, colors)));
  }
  return grid;
}

std::vector<components::CollapsibleGroupCard> group_cards(const std::vector<kivora::app::SourceRow>& sources,
                                                          const kivora::ui::ThemeColors& colors) {
  // The figures are kept by hand in step with sample_sources: news has 3 rows with 2 subscribed,
  // culture 2 rows with none. Culture has neither title nor description, to show a group that
  // comes without texts.
  std::vector<components::SourceGroup> groups{
      {"designer", "news", "News", "Daily headlines from three papers", 3, 2, true},
      {"designer", "culture", "", "", 2, 0, false},
  };
  components::SourceGroupInputs inputs;
  inputs.selectable = true;
  inputs.sources = sources;
  // Captures colors by reference, so the caller's colors must outlive every call of this function.
  inputs.chip_grid = [&colors](std::span<const kivora::app::SourceRow> in_group) {
    return sample_chip_grid(in_group, colors);
  };
  std::vector<components::CollapsibleGroupCard> cards = components::source_group_cards(groups, inputs);
  // These cards are built directly, for cases the groups above don't cover. After the title come
  // the badge, the description and whether the card is open.
  cards.push_back(
      components::CollapsibleGroupCard("group-plain", 0, "A collapsed card without a badge", "", "", false));
  cards.push_back(components::CollapsibleGroupCard("group-no-body", 0, "An open card without a body", "12", "", true));
  cards.push_back(components::CollapsibleGroupCard(
                      "group-long", 0,
                      "A group card whose title is far too long to stand on one line beside its switch and chevron",
                      "4/9", "Its description wraps under it when it is as long as this one is", false)
                      .header_control(components::toggle_switch("sw-long", 0, false, true, false, ignore_flip)));
  return cards;
}

brix::Div row_of(float gap) {
  brix::Div row = brix_kit::h_flex();
  brix_kit::set_gap(row.style(), brix::Pixels(gap));
  return row;
}

// The badges, every tone's chip in each look, and the image tiles.
std::vector<AnyElement> marks(Window& window, App& app, const kivora::ui::ThemeColors& colors,
                              const std::string& favicon) {
  std::vector<AnyElement> rows;
  rows.push_back(AnyElement(row_of(8)
                                .child(AnyElement(components::current_badge(0, colors, app)))
                                .child(AnyElement(components::members_only_badge(0, "Pro", true, app)))
                                .child(AnyElement(components::members_only_badge(0, "Pro", false, app)))));
  struct Look {
    bool strong, compact, dimmed;
  };
  // Plain, each flag alone, then strong with compact: five of the eight combinations. Dimmed is
  // not drawn together with another flag.
  const Look looks[] = {
      {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}, {true, true, false}};
  // "Sky" repeats the first tone with a capital, so the sheet shows how the spelling of a tone is
  // treated.
  for (const char* tone : {"sky", "rose", "amber", "indigo", "violet", "emerald", "neutral", "Sky"}) {
    brix::Div row = row_of(8);
    for (const Look& look : looks) {
      kivora::app::TagChip tag{SharedString::from_static(tone), "", SharedString::from_static(tone)};
      // A tag may yield no block; its place is then left out and the later chips move up. The row
      // itself is added even when it stays empty.
      if (std::optional<brix::Div> chip =
              components::styled_block(tag, colors.is_dark, look.strong, look.compact, look.dimmed, 120)) {
        row = std::move(row).child(AnyElement(std::move(*chip)));
      }
    }
    rows.push_back(AnyElement(std::move(row)));
  }
  kivora::app::TagChip long_tag{"A label far wider than its chip may be", "", "indigo"};
  rows.push_back(AnyElement(
      row_of(8).child(AnyElement(*components::styled_block(long_tag, colors.is_dark, false, false, false, 120)))));
  // A file that exists and an empty path, each with the flag off and on, then a path that leads to
  // no file.
  rows.push_back(
      AnyElement(row_of(8)
                     .child(AnyElement(components::thumb_image(favicon, false, colors, window, app)))
                     .child(AnyElement(components::thumb_image(favicon, true, colors, window, app)))
                     .child(AnyElement(components::thumb_image("", false, colors, window, app)))
                     .child(AnyElement(components::thumb_image("", true, colors, window, app)))
                     .child(AnyElement(components::thumb_image("/nonexistent/icon.png", false, colors, window, app)))));
  return rows;
}

// Reads its colours from the app, so use_palette must have run before.
AnyElement sheet(Window& window, App& app, const brix::ImageSource& picture, const std::string& favicon) {
  const kivora::ui::ThemeColors colors = kivora::ui::system_theme_colors(app);
  brix::Div column = brix_kit::v_flex();
  // Refers into column, so the styling is finished before column is first moved from below.
  brix::StyleRefinement& style = column.style();
  brix_kit::set_size(style, brix::Length::fraction(1), brix::Length::fraction(1));
  brix_kit::set_padding(style, brix::Pixels(16), brix::Pixels(16));
  brix_kit::set_gap(style, brix::Pixels(8));
  style.align_items = brix::AlignItems::Stretch;
  brix_kit::set_background(style, colors.window_background);
  column = std::move(column).child(AnyElement(components::section_title("Settings cards", colors.text)));
  // Appends to the column's present children, so the order of these statements is the order on the
  // sheet.
  brix::add_stateless_views(column.children(), settings_cards(picture), window);
  column = std::move(column).child(AnyElement(components::section_title("Group cards", colors.text)));
  const std::vector<kivora::app::SourceRow> sources = sample_sources();
  brix::add_stateless_views(column.children(), group_cards(sources, colors), window);
  column =
      std::move(column).child(AnyElement(components::section_title("Badges, tone chips and image tiles", colors.text)));
  for (AnyElement& row : marks(window, app, colors, favicon)) column = std::move(column).child(std::move(row));
  return AnyElement(std::move(column));
}

void use_palette(bool dark, App& app) {
  // The fixed store goes in before the theme is applied, with 1 for dark and 0 for light.
  kivora::ui::install_fixed_palette_store(dark ? 1 : 0, app);
  kivora::ui::apply_theme(0, app);
}

// A favicon on disk for the image tiles: a ring of orange on white, 32 pixels square.
base::Result<std::string> write_favicon() {
  constexpr uint32_t kSide = 32;
  // Every byte starts at 255, an opaque white, so the ring has to write only the bytes that
  // differ.
  scene_render::Picture icon{kSide, kSide, std::vector<uint8_t>(kSide * kSide * 4, 255)};
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      // Measured from the pixel's centre, hence the half: columns 15 and 16 lie at -0.5 and 0.5,
      // which keeps the ring symmetric.
      const float dx = x + 0.5f - kSide / 2.0f, dy = y + 0.5f - kSide / 2.0f;
      const float distance = dx * dx + dy * dy;
      // Squared radii, which saves the root: the ring lies between 8 and 14 pixels from the
      // centre. At x = 26, y = 16 the distance is 10.5² + 0.5² = 110.5, inside the ring; a corner
      // has 480.5 and stays white.
      if (distance > 64 && distance < 196) {
        uint8_t* pixel = &icon.pixels[(y * kSide + x) * 4];
        pixel[0] = 20;  // the picture's order: blue, green, red, alpha
        pixel[1] = 120;
      }
    }
  }
  // The process id keeps simultaneous processes apart. Two calls within one process share the
  // path, so they must not overlap. The caller deletes the file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kivora-components-favicon-" + std::to_string(::getpid()) + ".png"))
          .string();
  TRY(scene_render::write_png(path, icon));
  return path;
}

}  // namespace

base::Result<scene_render::Picture> render_components_sheet(bool dark, float scale, bool view_retention) {
  const brix::ImageSource picture = leading_picture();
  // Comes before the environment is touched, so an early return on a failed write leaves nothing
  // to restore.
  const std::string favicon = TRY(write_favicon());
  // The window reads the switch when it opens.
  const char* kept = std::getenv("BRIX_VIEW_RETENTION");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> before = kept ? std::optional<std::string>(kept) : std::nullopt;
  setenv("BRIX_VIEW_RETENTION", view_retention ? "1" : "0", 1);
  // The result is kept without TRY, so that a failed drawing also passes through the clean-up
  // below. The callbacks refer to locals that live until this function returns.
  base::Result<scene_render::Picture> drawn = element_render::render_view(
      {kSheetWidth, kSheetHeight, scale, false}, [dark](App& app) { use_palette(dark, app); },
      [&picture, &favicon](Window& window, App& app) { return sheet(window, app, picture, favicon); });
  // With an error code remove does not throw, and a file that can't be deleted doesn't replace the
  // drawing's result.
  std::error_code ignored;
  std::filesystem::remove(favicon, ignored);
  if (before) {
    setenv("BRIX_VIEW_RETENTION", before->c_str(), 1);
  } else {
    // A variable that was not set before is removed again, not left behind with a value.
    unsetenv("BRIX_VIEW_RETENTION");
  }
  return drawn;
}

}  // namespace components_render

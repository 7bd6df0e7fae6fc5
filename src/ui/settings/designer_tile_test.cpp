/*
 * Checks the tile's text and shadow formulas directly, then drives a drawn tile with a simulated
 * pointer. The window fixture rebuilds the tile from a stored card and previews, and the tests
 * read the outcome from the settings view: the hovered designer, the open designer and the
 * wallpaper position. Pointer coordinates rely on the tile being 460 × 259 at the window's origin.
 */
#include "src/ui/settings/designer_tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/context.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_view_test_support.h"

namespace kivora::ui::settings {
namespace {

using components::testing::PaletteWindow;

// The two counts differ, so a text that mixes them up fails; the card starts as a designer not in
// use.
app::DesignerCard tile_designer(const char* name, uint32_t previews) {
  app::DesignerCard card;
  card.name = brix::SharedString(name);
  card.title = brix::SharedString(std::string("Title of ") + name);
  card.preview_count = previews;
  card.channel_count = 5;
  card.subscribed_count = 3;
  return card;
}

TEST(TileSourcesLine, CountsSubscribedSourcesOnlyOnTheDesignerInUse) {
  app::DesignerCard card = tile_designer("a", 0);
  EXPECT_EQ(tile_sources_line(0, card), "Sources: 5");
  card.is_current = true;
  EXPECT_EQ(tile_sources_line(0, card), "Sources: 3 of 5 subscribed");
  // Zero sources get no wording of their own.
  card.channel_count = card.subscribed_count = 0;
  EXPECT_EQ(tile_sources_line(0, card), "Sources: 0 of 0 subscribed");
}

TEST(TileShadow, AlphaGrowsWithTheHoverInBothModes) {
  EXPECT_FLOAT_EQ(tile_shadow_alpha(false, 0), 0.10f);
  EXPECT_FLOAT_EQ(tile_shadow_alpha(false, 1), 0.18f);
  EXPECT_FLOAT_EQ(tile_shadow_alpha(true, 0), 0.24f);
  EXPECT_FLOAT_EQ(tile_shadow_alpha(true, 1), 0.40f);
  // A spring overshooting below its rest stays a shadow.
  EXPECT_FLOAT_EQ(tile_shadow_alpha(false, -2), 0.0f);
}

// One tile of 460 × 259 at the window's top left.
class TileWindow : public testing::SettingsViewWindow {
 public:
  // The builder lambda owns the card and the previews, because the tile takes them by reference
  // and span each time it is built.
  TileWindow(app::DesignerCard card, std::vector<app::PreviewTile> previews)
      : SettingsViewWindow(nullptr, [card = std::move(card), previews = std::move(previews)](
                                        SettingsView& view, brix::Window& window, brix::Context<SettingsView>& cx) {
          return brix::AnyElement(
              designer_tile(view, 0, card, previews, 460, 259, 0, components::testing::dark_or_light(0), window, cx));
        }) {}

  // Falls back to 0 as the tile does, so a result of 0 can mean either no entry or the first
  // wallpaper.
  uint32_t preview_index() {
    auto found = view().preview_index.find(brix::SharedString("a"));
    return found == view().preview_index.end() ? 0 : found->second;
  }
};

// Each title carries its index, so the text on show tells which preview is displayed.
std::vector<app::PreviewTile> titled_previews(size_t count) {
  std::vector<app::PreviewTile> made;
  for (size_t i = 0; i < count; ++i)
    made.push_back({brix::SharedString(), brix::SharedString("Wallpaper " + std::to_string(i))});
  return made;
}

// The card is locked with the tier label "Pro", and the badge text expected for it is "Members
// only".
TEST(DesignerTile, ShowsTheCaptionTheCurrentBadgeAndTheWallpaperTitle) {
  app::DesignerCard card = tile_designer("a", 3);
  card.is_current = true;
  card.tier_label = brix::SharedString("Pro");
  card.locked = true;
  card.tags[0].label = brix::SharedString("Nature");
  TileWindow tile(card, titled_previews(3));
  for (const char* expected : {"Title of a", "Sources: 3 of 5 subscribed", "Current", "Members only", "Nature",
                               "Latest wallpapers", "Wallpaper 0"})
    EXPECT_TRUE(tile.shows(expected)) << expected;
}

TEST(DesignerTile, ArrowsStepTheWallpaperAndTheRestOfTheTileOpensTheDesigner) {
  TileWindow tile(tile_designer("a", 3), titled_previews(3));
  PaletteWindow& window = tile.window();
  // The pointer has to enter first, and the draw then builds the tile in its hovered state before
  // the arrows are clicked.
  window.move(230, 130);
  ASSERT_TRUE(tile.view().hovered_designer);
  EXPECT_EQ(tile.view().hovered_designer->view(), "a");
  window.draw();

  // The next arrow sits 12 px in from the right edge, the previous one from the left.
  window.click(432, 130);
  EXPECT_EQ(tile.preview_index(), 1u);
  EXPECT_TRUE(tile.shows("Wallpaper 1"));
  // Two steps back from 1 go to 0 and then to 2, the last of three.
  window.click(28, 130);
  window.click(28, 130);
  EXPECT_EQ(tile.preview_index(), 2u) << "back from the first wraps to the last";
  EXPECT_FALSE(tile.view().open_designer) << "the arrows' clicks stop at the arrows";

  // This point is away from both arrows, so the click reaches the tile itself.
  window.click(230, 60);
  ASSERT_TRUE(tile.view().open_designer);
  EXPECT_EQ(tile.view().open_designer->view(), "a");

  window.move(700, 500);
  EXPECT_FALSE(tile.view().hovered_designer);
}

TEST(DesignerTile, LeavingATileKeepsAnotherTilesHover) {
  TileWindow tile(tile_designer("a", 1), titled_previews(1));
  PaletteWindow& window = tile.window();
  window.move(230, 130);
  // The pointer reached tile b before tile a heard it leave.
  tile.change([](SettingsView& v) { v.hovered_designer = brix::SharedString("b"); });
  // The leave is heard by tile a, whose name no longer matches the stored one, so b must remain.
  window.move(700, 500);
  ASSERT_TRUE(tile.view().hovered_designer);
  EXPECT_EQ(tile.view().hovered_designer->view(), "b");
}

}  // namespace
}  // namespace kivora::ui::settings

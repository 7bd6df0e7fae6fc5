#include "src/ui/settings/designer_tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/context.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::settings {
namespace {

using components::testing::PaletteWindow;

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

// One tile of 460 × 259 at the window's top left, built inside an update of a settings view
// of the window's App, so that its handlers act on that view.
class TileWindow {
 public:
  explicit TileWindow(app::DesignerCard card, std::vector<app::PreviewTile> previews)
      : card_(std::move(card)),
        previews_(std::move(previews)),
        window_(0, [this](brix::Window& window, brix::App& app) { return build(window, app); }) {
    brix::AppMut app = window_.test.borrow();
    brix::Entity<state::UiStore> store = state::UiStoreHandle::lookup(*app)->store;
    settings_ = app->new_entity<SettingsView>(
        [&](brix::Context<SettingsView>&) { return SettingsView(store, nullptr, SettingsPage::Designers); });
  }
  ~TileWindow() { settings_.reset(); }

  const SettingsView& view() { return window_.test.borrow()->read_entity(*settings_); }
  uint32_t preview_index() {
    auto found = view().preview_index.find(card_.name);
    return found == view().preview_index.end() ? 0 : found->second;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> found;
    components::testing::inspect_built(
        window_, [this](brix::Window& window, brix::App& app) { return build(window, app); },
        [&](const brix::AnyElement& built) { found = components::testing::texts(built); });
    return found;
  }

  PaletteWindow& window() { return window_; }
  void set_hovered(const char* name) {
    window_.test.borrow()->update_entity(*settings_, [&](SettingsView& v, brix::Context<SettingsView>& cx) {
      v.hovered_designer = brix::SharedString(name);
      cx.notify();
    });
  }

 private:
  brix::AnyElement build(brix::Window& window, brix::App& app) {
    if (!settings_) return brix::AnyElement(brix::div());
    return app.update_entity(*settings_, [&](SettingsView& view, brix::Context<SettingsView>& cx) {
      return brix::AnyElement(
          designer_tile(view, 0, card_, previews_, 460, 259, 0, components::testing::dark_or_light(0), window, cx));
    });
  }

  app::DesignerCard card_;
  std::vector<app::PreviewTile> previews_;
  // Made before the window, which builds in its first frame.
  std::optional<brix::Entity<SettingsView>> settings_;
  PaletteWindow window_;
};

std::vector<app::PreviewTile> titled_previews(size_t count) {
  std::vector<app::PreviewTile> made;
  for (size_t i = 0; i < count; ++i)
    made.push_back({brix::SharedString(), brix::SharedString("Wallpaper " + std::to_string(i))});
  return made;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(DesignerTile, ShowsTheCaptionTheCurrentBadgeAndTheWallpaperTitle) {
  app::DesignerCard card = tile_designer("a", 3);
  card.is_current = true;
  card.tier_label = brix::SharedString("Pro");
  card.locked = true;
  card.tags[0].label = brix::SharedString("Nature");
  TileWindow tile(card, titled_previews(3));
  const std::vector<std::string> texts = tile.texts();
  for (const char* expected : {"Title of a", "Sources: 3 of 5 subscribed", "Current", "Members only", "Nature",
                               "Latest wallpapers", "Wallpaper 0"})
    EXPECT_TRUE(has(texts, expected)) << expected;
}

TEST(DesignerTile, ArrowsStepTheWallpaperAndTheRestOfTheTileOpensTheDesigner) {
  TileWindow tile(tile_designer("a", 3), titled_previews(3));
  PaletteWindow& window = tile.window();
  window.move(230, 130);
  ASSERT_TRUE(tile.view().hovered_designer);
  EXPECT_EQ(tile.view().hovered_designer->view(), "a");
  window.draw();

  // The next arrow sits 12 px in from the right edge, the previous one from the left.
  window.click(432, 130);
  EXPECT_EQ(tile.preview_index(), 1u);
  EXPECT_TRUE(has(tile.texts(), "Wallpaper 1"));
  window.click(28, 130);
  window.click(28, 130);
  EXPECT_EQ(tile.preview_index(), 2u) << "back from the first wraps to the last";
  EXPECT_FALSE(tile.view().open_designer) << "the arrows' clicks stop at the arrows";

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
  tile.set_hovered("b");
  window.move(700, 500);
  ASSERT_TRUE(tile.view().hovered_designer);
  EXPECT_EQ(tile.view().hovered_designer->view(), "b");
}

}  // namespace
}  // namespace kivora::ui::settings

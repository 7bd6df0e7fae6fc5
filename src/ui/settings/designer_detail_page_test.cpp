/*
 * Renders a designer's page in a test window and checks it from outside, through the texts it
 * shows and the view state left after clicks, moves and wheel turns. Each test builds a snapshot
 * with a single designer, opens it in DetailWindow and sends input at coordinates derived from the
 * page's paddings and sizes, so a change of layout can break a click without any change of
 * behaviour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "src/app/ui_snapshot.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_view_test_support.h"

namespace kivora::ui::settings {
namespace {

// 800 less twice 24 leaves 752 px; 16:9 of that would be 423, so the banner stands at its cap of
// 360.
constexpr float kPageWidth = 800;
constexpr float kPadding = 24;

// A designer's page filling the window. Its banner is 752 × 360 and starts 85 px down, under
// the header.
class DetailWindow : public testing::SettingsViewWindow {
 public:
  // Both lambdas own what they capture, a copy of the name and one of the snapshot, so a temporary
  // snapshot may be passed in.
  explicit DetailWindow(const app::UiSnapshot& snapshot)
      : SettingsViewWindow([name = snapshot.designers.front().name](SettingsView& view) { view.open_designer = name; },
                           [snapshot](SettingsView& view, brix::Window& window, brix::Context<SettingsView>& cx) {
                             const ThemeColors colors = components::testing::dark_or_light(0);
                             const PageContext page{view, snapshot, kPageWidth, kPadding, colors, window, cx};
                             return designer_detail_page(page, snapshot.designers.front());
                           }) {}
};

app::UiSnapshot one_designer(bool locked, bool current) {
  app::UiSnapshot snapshot;
  app::DesignerCard designer;
  designer.name = brix::SharedString("aurora");
  designer.title = brix::SharedString("Aurora Studio");
  designer.tier_label = brix::SharedString("Pro");
  designer.locked = locked;
  designer.is_current = current;
  snapshot.designers.push_back(designer);
  // The card's flag and the snapshot's name have to agree: the page takes the badge from the first
  // and the note about other designers from the second.
  if (current) snapshot.current_designer = designer.name;
  return snapshot;
}

TEST(DesignerDetailPage, OffersTheDesignerWhileNoneIsInUse) {
  DetailWindow page(one_designer(false, false));
  for (const char* expected :
       {"Designers", "Aurora Studio", "Use this designer", "No designer is in use yet.", "Sources"})
    EXPECT_TRUE(page.shows(expected)) << expected;
  EXPECT_FALSE(page.shows("Pick the news sources you want."));
}

TEST(DesignerDetailPage, TheDesignerInUseShowsItsBadgeAndTheHintButNoButton) {
  DetailWindow page(one_designer(false, true));
  for (const char* expected : {"Current", "Pick the news sources you want."})
    EXPECT_TRUE(page.shows(expected)) << expected;
  EXPECT_FALSE(page.shows("Use this designer"));
}

TEST(DesignerDetailPage, AMembersOnlyDesignerSendsTheSignedOutToTheProfilePage) {
  DetailWindow page(one_designer(true, false));
  EXPECT_TRUE(page.shows("This designer is for members. Sign in on the Profile page."));
  EXPECT_TRUE(page.shows("Sign in"));
  // Inside the button at the banner's bottom right.
  page.window().click(24 + 752 - 20 - 8, 85 + 360 - 16 - 8);
  EXPECT_EQ(page.view().page, SettingsPage::Profile);
}

TEST(DesignerDetailPage, TheBackLinkReturnsToTheGalleryAndEndsEditsAndFlyouts) {
  DetailWindow page(one_designer(false, true));
  page.change([](SettingsView& v) {
    v.preset_editor = PresetEditor::Renaming;
    v.active_item_id = brix::SharedString("src-chip");
  });
  // 20 px into the link, and half of its 36 px line below the 24 px of top padding.
  page.window().click(kPadding + 20, 24 + 18);
  EXPECT_FALSE(page.view().open_designer);
  EXPECT_FALSE(page.view().active_item_id);
  EXPECT_EQ(page.view().preset_editor, PresetEditor::Closed);
}

TEST(DesignerDetailPage, TheWheelOverTheBodyClosesAnOpenFlyout) {
  DetailWindow page(one_designer(false, false));
  page.change([](SettingsView& v) { v.active_item_id = brix::SharedString("src-chip"); });
  // The pointer has to be over the scroller first, since the wheel handler asks whether its hitbox
  // is hovered.
  page.window().move(400, 300);
  page.window().input(brix::ScrollWheelEvent{{brix::Pixels(400), brix::Pixels(300)}, brix::ScrollLines{0, -1}, {}});
  EXPECT_FALSE(page.view().active_item_id);
  // The wheel closes only the flyout; the page stays open.
  EXPECT_TRUE(page.view().open_designer);
}

TEST(DesignerDetailPage, TheBannerHoldsTheRotationWhileThePointerIsOnIt) {
  DetailWindow page(one_designer(false, false));
  page.window().move(400, 200);
  EXPECT_TRUE(page.view().designer_busy);
  // The banner reaches from 85 to 445 px, so 560 lies below it.
  page.window().move(400, 560);
  EXPECT_FALSE(page.view().designer_busy);
}

}  // namespace
}  // namespace kivora::ui::settings

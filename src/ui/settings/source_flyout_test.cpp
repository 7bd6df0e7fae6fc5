/*
 * Checks the flyout in two stages. The plain tests feed the text, height, placement and conversion
 * functions fixed values whose results can be worked out by hand. The overlay tests put a
 * SettingsView into a given state, build the card and compare the texts found in it, in drawing
 * order. The view keeps its state from one overlay call to the next, so each call sets what it
 * depends on.
 */
#include "src/ui/settings/source_flyout.h"

#include <gtest/gtest.h>

#include <string>

#include "src/app/ui_snapshot.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/settings/render_metrics.h"
#include "src/ui/settings/settings_window_test_support.h"

namespace kivora::ui::settings {
namespace {

app::TagChip flyout_tag(const char* label, const char* detail = "") {
  return {brix::SharedString(label), brix::SharedString(detail), brix::SharedString::from_static("neutral")};
}

// A chip's rectangle in window coordinates, which still include the rail and the title bar that
// flyout_placement takes off.
brix::Bounds<brix::Pixels> chip_at(float x, float y) {
  return {{brix::Pixels(x), brix::Pixels(y)}, {brix::Pixels(180), brix::Pixels(38)}};
}

TEST(SourceFlyoutTest, TheLinesExplainOnlyTagsWithADetail) {
  // Covers a full tag, one without a detail, one in multi-byte characters and an empty slot; the
  // gap left by the second must not stop the third.
  const std::array<app::TagChip, 4> tags{flyout_tag("Tech", "Gadgets and apps"), flyout_tag("Daily"),
                                         flyout_tag("猫", "ねこ"), flyout_tag("")};
  EXPECT_EQ(source_flyout_lines(tags), (std::vector<std::string>{"\u2022 Tech: Gadgets and apps", "\u2022 猫: ねこ"}));
}

TEST(SourceFlyoutTest, TheHeightIsEstimatedFromTheTextsUntilMeasured) {
  const std::string fifty(50, 'd');
  // 38 characters fill one line: "• " and ": " count with the label and the detail.
  const std::string one_line = std::string(38 - 4 - 1, 'x');
  // One more character makes 39, just over the 38 that fit on a line.
  const std::string two_lines = one_line + "y";
  // Characters, not bytes: 38 three-byte characters are still one line.
  std::string wide;
  // These 33 characters, the label "V", the bullet with its space and the colon with its space
  // make 38, one line. Counted in bytes, the 99 of the detail alone would need three.
  for (int i = 0; i < 33; ++i) wide += "猫";
  struct Case {
    const char* name;
    SourceFlyoutInfo info;
    float expected;
  };
  // Fills only the fields the estimate reads; the name, rate and thumbnail are in the header,
  // which the base height already covers.
  auto with = [](std::array<app::TagChip, 4> tags, std::string badge, std::string description) {
    SourceFlyoutInfo info;
    info.tags = std::move(tags);
    info.badge = brix::SharedString(std::move(badge));
    info.description = brix::SharedString(std::move(description));
    return info;
  };
  // In the three-tag case the tag without a detail adds no line, so two rows of tags and two lines
  // make 104 + 17 + 17 = 138.
  for (const Case& c : {
           Case{"no tags, a 50-character description", with({}, "", fifty), 56 + 2 * 18 + 6},
           Case{"nothing at all", with({}, "", ""), 56},
           Case{"a tag without a detail", with({flyout_tag("Daily")}, "", ""), 80},
           Case{"three tags, one line each",
                with({flyout_tag("T", one_line.c_str()), flyout_tag("U"), flyout_tag("V", wide.c_str())}, "", ""),
                104 + 17 + 17},
           Case{"a line of 39 characters wraps", with({flyout_tag("T", two_lines.c_str())}, "", ""), 80 + 34},
           Case{"a badge", with({}, "Plus", ""), 56 + 22},
       }) {
    // Exact comparison works here because the sums are small whole numbers, which a float holds
    // exactly.
    EXPECT_EQ(estimated_flyout_height(c.info), c.expected) << c.name;
  }
}

TEST(SourceFlyoutTest, TheCardStaysInsideTheMainAreaBesideItsChip) {
  struct Case {
    const char* name;
    RenderMetrics metrics;
    brix::Bounds<brix::Pixels> anchor;
    float height;
    FlyoutPlacement expected;
  };
  // The rail is 200 wide, the content 1000 and the body 606 high. A 300 px card can therefore
  // start at 1000 - 300 - 12 = 688 at most and has to end by 594.
  const RenderMetrics wide{false, 200, 1000, 32, 606};
  // With 280 px of content the card is 256 wide, and both limits for its left edge meet at 12,
  // wherever the chip is.
  const RenderMetrics narrowest{true, 56, 280, 20, 406};
  // The expected values are width, left and top. A chip at y 100 is at 66 in the main area, so the
  // card below it starts at 66 + 38 + 6 = 110.
  for (const Case& c : {
           Case{"below the chip", wide, chip_at(300, 100), 98, {300, 100, 66 + 38 + 6}},
           Case{"pushed left of the right edge", wide, chip_at(1150, 100), 98, {300, 688, 110}},
           Case{"never left of 12", wide, chip_at(150, 100), 98, {300, 12, 110}},
           Case{"the narrowest page", narrowest, chip_at(300, 100), 98, {256, 12, 110}},
           Case{"above a chip near the bottom", wide, chip_at(300, 500), 98, {300, 100, 466 - 98 - 6}},
           Case{"just fits below", wide, chip_at(300, 450), 594 - 460, {300, 100, 460}},
           Case{"too tall either way stops at 12", wide, chip_at(300, 150), 500, {300, 100, 12}},
       }) {
    EXPECT_EQ(flyout_placement(c.metrics, c.anchor, c.height), c.expected) << c.name;
  }
}

TEST(SourceFlyoutTest, ASourceRowFillsTheFlyout) {
  app::SourceRow row;
  row.tags[0] = flyout_tag("Tech");
  row.source_title = "The Verge";
  row.source_description = "Tech news";
  row.news_per_day = "4.5";
  row.favicon = "/cache/verge.png";
  row.more_tags = 3;
  // Converted while the tier label is still empty, so members_only has to be false; setting the
  // label below turns it on.
  SourceFlyoutInfo open = source_flyout_info(row);
  EXPECT_EQ(open.source_name.view(), "The Verge");
  EXPECT_EQ(open.daily_rate.view(), "4.5");
  EXPECT_EQ(open.thumbnail.view(), "/cache/verge.png");
  EXPECT_EQ(open.more_count, 3);
  EXPECT_FALSE(open.members_only);
  row.tier_label = "Plus";
  EXPECT_TRUE(source_flyout_info(row).members_only);
  EXPECT_EQ(source_flyout_info(row).badge.view(), "Plus");
}

// Gives each case a short form: prepare the view, draw the overlay, and compare either nullopt or
// the list of texts.
class SourceFlyoutOverlayTest : public testing::SettingsViewTest {
 protected:
  // What the overlay builds for the view as `prepare` leaves it; its texts, or none.
  std::optional<std::vector<std::string>> overlay(const std::function<void(SettingsView&)>& prepare) {
    update_view(prepare);
    // Stays nullopt unless the card is found, which keeps a missing card apart from one without
    // texts.
    std::optional<std::vector<std::string>> texts;
    const RenderMetrics metrics{false, 200, 1000, 32, 606};
    build(
        [&](SettingsView& v, const ThemeColors& colors, brix::Window& window, brix::Context<SettingsView>& cx) {
          std::optional<brix::AnyElement> card =
              source_flyout_overlay(v, metrics, app::UiSnapshot{}, colors, window, cx);
          // The builder has to return some element, so a plain div takes the place of a missing
          // card; it has no id and the search below doesn't find it.
          return card ? std::move(*card) : brix::AnyElement(brix::div());
        },
        [&](const brix::AnyElement& built) {
          brix::Div* card = components::testing::find_div(built, brix::ElementId("source-flyout"));
          if (!card) return;
          // The content width of 1000 in the metrics leads to the maximum card width.
          EXPECT_EQ(card->style().size.width, brix::Length::pixels(300));
          texts = components::testing::texts(built);
        });
    return texts;
  }
  // Meets every condition for the card except the page, which each case chooses itself.
  static void open_flyout(SettingsView& view) {
    // The overlay checks only that a designer is open and doesn't look it up, so any id will do.
    view.open_designer = brix::SharedString::from_static("gone");
    view.active_item_id = brix::SharedString::from_static("verge");
    auto flyout = std::make_unique<SourceFlyout>();
    flyout->info.tags[0] = flyout_tag("Tech", "Gadgets");
    flyout->info.source_name = "The Verge";
    flyout->info.daily_rate = "12.5";
    flyout->info.badge = "Plus";
    // Set by hand because the info is filled directly here and not through source_flyout_info,
    // which would derive it from the tier label.
    flyout->info.members_only = true;
    flyout->info.description = "Tech news";
    flyout->anchor = chip_at(400, 200);
    view.source_flyout = std::move(flyout);
  }
};

// The first three cases each lack something the card needs, and the last has it all.
TEST_F(SourceFlyoutOverlayTest, TheCardShowsOnlyOnTheDesignersPageWithADesignerOpen) {
  EXPECT_EQ(overlay([](SettingsView& v) { v.source_flyout.reset(); }), std::nullopt) << "no designer open";
  EXPECT_EQ(overlay([](SettingsView& v) {
              open_flyout(v);
              v.source_flyout.reset();
            }),
            std::nullopt)
      << "nothing to show";
  EXPECT_EQ(overlay([](SettingsView& v) {
              open_flyout(v);
              v.page = SettingsPage::General;
            }),
            std::nullopt)
      << "another page";
  // The page has to be set back, since the case before left the view on General. The texts follow
  // the card's rows: name and rate, tag, its explanation, membership note, description.
  EXPECT_EQ(overlay([](SettingsView& v) {
              open_flyout(v);
              v.page = SettingsPage::Designers;
            }),
            (std::vector<std::string>{"The Verge", "~12.5/day", "Tech", "\u2022 Tech: Gadgets", "Members only (Plus)",
                                      "Tech news"}));
}

}  // namespace
}  // namespace kivora::ui::settings

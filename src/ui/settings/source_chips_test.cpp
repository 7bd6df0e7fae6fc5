/*
 * Checks how a source chip looks and how pointing at it drives the shared flyout. The plain tests
 * call the colour, count and rectangle helpers directly. The fixture tests either change a live
 * SettingsView through update_view or have build construct elements and then inspect the resulting
 * tree. The flyout test is one long sequence in which each step relies on the active chip, bounds
 * and content left by the step before, so its calls can't be reordered.
 */
#include "src/ui/settings/source_chips.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/theme/rgb.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/settings/settings_window_test_support.h"
#include "src/ui/settings/source_flyout.h"

namespace kivora::ui::settings {
namespace {

using brix_kit::black;
using brix_kit::white;
using components::testing::as_div;
using components::testing::dark_or_light;
using components::testing::find_div;
using components::testing::icons;
using components::testing::texts;

// The middle text is the description; left empty, it gives the tag a label to show but nothing to
// explain.
app::TagChip chip_tag(const char* label) {
  return {brix::SharedString(label), brix::SharedString(), brix::SharedString::from_static("sky")};
}

// The title is derived from the channel, so a test can find a chip by its channel and still
// predict its text: channel "a" reads "Title a".
app::SourceRow chip_source(std::string channel, bool locked = false, bool subscribed = false) {
  app::SourceRow row;
  row.channel = brix::SharedString(channel);
  row.source_title = brix::SharedString("Title " + channel);
  row.locked = locked;
  row.subscribed = subscribed;
  return row;
}

// Off and on are told apart only for the designer in use (active is true); the rows for another
// designer's chip leave on false and vary only the hover and the mode.
TEST(SourceChipColorsTest, TheChipIsDrawnByItsStateAndTheMode) {
  const ThemeColors light = dark_or_light(0);
  const ThemeColors dark = dark_or_light(1);
  // The colours are held by reference, so light and dark have to outlive the table; both are
  // locals of the test.
  struct Case {
    const char* name;
    bool active, on, hovered;
    const ThemeColors& colors;
    SourceChipColors expected;
  };
  for (const Case& c : {
           Case{"another designer's", false, false, false, light, {light.card_background, light.border, light.text}},
           Case{"another designer's, hovered",
                false,
                false,
                true,
                light,
                {light.card_hover, black(24 / 255.0f), light.text}},
           Case{"another designer's, dark, hovered",
                false,
                false,
                true,
                dark,
                {dark.card_hover, white(32 / 255.0f), dark.text}},
           Case{"off", true, false, false, light, {white(64 / 255.0f), black(10 / 255.0f), black(0.4f)}},
           Case{"off, hovered", true, false, true, light, {white(128 / 255.0f), black(22 / 255.0f), black(0.4f)}},
           Case{"off, dark", true, false, false, dark, {white(3 / 255.0f), white(8 / 255.0f), white(107 / 255.0f)}},
           Case{"on", true, true, false, light, {white(230 / 255.0f), black(24 / 255.0f), light.text}},
           Case{"on, hovered", true, true, true, light, {white(1), black(40 / 255.0f), light.text}},
           Case{"on, dark, hovered", true, true, true, dark, {white(29 / 255.0f), white(50 / 255.0f), dark.text}},
       }) {
    EXPECT_EQ(source_chip_colors(c.active, c.on, c.hovered, c.colors), c.expected) << c.name;
  }
}

// The first tag has its own pill, so the badge shows the filled slots plus more_tags, less one: 4
// + 1 - 1 = 4 at the end. A row without tags has to give 0 and not wrap below zero, the count
// being unsigned.
TEST(SourceChipColorsTest, TheBadgeCountsTheTagsBeyondTheFirst) {
  app::SourceRow row;
  EXPECT_EQ(extra_tag_count(row), 0u);
  row.tags[0] = chip_tag("One");
  EXPECT_EQ(extra_tag_count(row), 0u);
  row.tags[1] = chip_tag("Two");
  EXPECT_EQ(extra_tag_count(row), 1u);
  row.tags[2] = chip_tag("Three");
  row.tags[3] = chip_tag("Four");
  // Counts tags that found no place in the four slots, so it adds to the badge on top of them.
  row.more_tags = 1;
  EXPECT_EQ(extra_tag_count(row), 4u);
}

// The children span x 110 to 258 and y 208 to 230. With 9 px added left and right, the chip starts
// at 101 and is 148 + 18 = 166 wide; with 8 px above and below, it starts at 200 and is 22 + 16 =
// 38 high.
TEST(SourceChipColorsTest, TheChipsRectangleIsItsPaddingAroundItsChildren) {
  const std::vector<brix::Bounds<brix::Pixels>> children{
      {{brix::Pixels(110), brix::Pixels(208)}, {brix::Pixels(22), brix::Pixels(22)}},
      {{brix::Pixels(138), brix::Pixels(210)}, {brix::Pixels(100), brix::Pixels(18)}},
      {{brix::Pixels(244), brix::Pixels(212)}, {brix::Pixels(14), brix::Pixels(14)}},
  };
  EXPECT_EQ(chip_bounds(children), (brix::Bounds<brix::Pixels>{{brix::Pixels(101), brix::Pixels(200)},
                                                               {brix::Pixels(166), brix::Pixels(38)}}));
}

class SourceChipsTest : public testing::SettingsViewTest {};

// The size is fixed, so two reports differ only in where the chip is.
brix::Bounds<brix::Pixels> rect_at(float x, float y) {
  return {{brix::Pixels(x), brix::Pixels(y)}, {brix::Pixels(200), brix::Pixels(38)}};
}

// Entering a chip only makes it the active one; the content and the place come with that chip's
// own bounds report. The report returns whether the view needs another frame, which is what the
// true and false expectations are about.
TEST_F(SourceChipsTest, TheFlyoutFollowsThePointerFromChipToChip) {
  SourceFlyoutInfo verge;
  verge.source_name = "The Verge";
  SourceFlyoutInfo bbc;
  bbc.source_name = "BBC";
  const brix::SharedString a("a"), b("b");
  update_view([&](SettingsView& v) {
    point_at_source_chip(v, a, true);
    // B reports while A is active, as any visible chip may do during a draw, and must not replace
    // the flyout or create one.
    EXPECT_FALSE(report_source_chip_bounds(v, b, bbc, rect_at(300, 20))) << "not the flyout's chip";
    EXPECT_FALSE(v.source_flyout);
    EXPECT_TRUE(report_source_chip_bounds(v, a, verge, rect_at(20, 20))) << "the first report";
    EXPECT_FALSE(report_source_chip_bounds(v, a, verge, rect_at(20.4f, 20))) << "0.4 px is not worth a frame";
    // The small move is stored even though it asks for no frame, so the place kept is the last one
    // reported.
    EXPECT_EQ(v.active_item_bounds, rect_at(20.4f, 20)) << "but is kept";
    // One pixel from the stored 20.4 is enough to ask for a frame.
    EXPECT_TRUE(report_source_chip_bounds(v, a, verge, rect_at(21.4f, 20)));

    // Onto B: entering B may come before or after leaving A.
    point_at_source_chip(v, b, true);
    // A's late leave must not clear the active chip, which is already B; a leave counts only when
    // it comes from the active chip.
    point_at_source_chip(v, a, false);
    EXPECT_EQ(v.active_item_id, b);
    EXPECT_EQ(v.source_flyout->info.source_name.view(), "The Verge") << "until B reports where it is";
    // A change of chip asks for a frame and swaps content and place together, so the card never
    // shows B's text at A's position.
    EXPECT_TRUE(report_source_chip_bounds(v, b, bbc, rect_at(300, 20)));
    EXPECT_EQ(v.source_flyout->info.source_name.view(), "BBC");
    point_at_source_chip(v, a, true);
    point_at_source_chip(v, b, false);
    EXPECT_EQ(v.active_item_id, a);

    // Leaving keeps the content and the place, for the card to fade out.
    point_at_source_chip(v, a, false);
    EXPECT_FALSE(v.active_item_id);
    EXPECT_TRUE(v.source_flyout);
    EXPECT_TRUE(v.active_item_bounds);

    // A designer opened since: the old content goes as soon as a chip is entered.
    v.active_item_bounds.reset();
    point_at_source_chip(v, b, true);
    EXPECT_FALSE(v.source_flyout);
  });
}

// Seven sources fill rows of 3, 3 and 1, so the last row needs two fillers. Without them its only
// chip, which grows like the others, would stretch across the whole row.
TEST_F(SourceChipsTest, SevenSourcesInThreeColumnsLineUpWithFillers) {
  std::vector<app::SourceRow> sources;
  for (int i = 0; i < 7; ++i) sources.push_back(chip_source("c" + std::to_string(i)));
  build(
      [&](SettingsView& v, const ThemeColors& colors, brix::Window& window, brix::Context<SettingsView>& cx) {
        brix::Div grid;
        for (brix::AnyElement& row : source_chip_row(sources, 3, v, true, colors, window, cx))
          grid = std::move(grid).child(std::move(row));
        return brix::AnyElement(std::move(grid));
      },
      [&](const brix::AnyElement& grid) {
        const auto& rows = as_div(grid)->children();
        // The assertion leaves this lambda on failure, which guards the rows[2] access below.
        ASSERT_EQ(rows.size(), 3u);
        for (const brix::AnyElement& row : rows) {
          ASSERT_EQ(as_div(row)->children().size(), 3u);
          for (const brix::AnyElement& cell : as_div(row)->children())
            EXPECT_EQ(as_div(cell)->style().flex_grow, 1.0f) << "every cell takes the same share";
        }
        // The seventh source must not be lost in the partly filled row.
        EXPECT_TRUE(find_div(grid, brix::ElementId::named_child("src-chip", "c6")));
        EXPECT_FALSE(as_div(as_div(rows[2])->children()[1])->id()) << "a filler";
      });
}

// A locked source shows a lock whoever's it is. An unlocked one shows a check box only for the
// designer in use, and the lock wins when a source is both locked and subscribed.
TEST_F(SourceChipsTest, MarksFollowTheDesignerInUseAndTheTiers) {
  struct Case {
    const char* name;
    app::SourceRow row;
    bool active;
    size_t icons;                      // lock and check, beside the favicon tile's own
    std::optional<float> check_shown;  // the check box's opacity
  };
  // Counts the icons of a chip with neither lock nor check, so the cases below don't depend on how
  // many icons the favicon tile draws itself.
  size_t tile_icons = 0;
  build(
      [&](SettingsView& v, const ThemeColors& colors, brix::Window& window, brix::Context<SettingsView>& cx) {
        return brix::AnyElement(source_chip(v, chip_source("bare"), false, colors, window, cx));
      },
      [&](const brix::AnyElement& chip) { tile_icons = icons(chip).size(); });
  // A deselected chip still counts one icon: its check stays in the tree at opacity 0, so toggling
  // the source changes only the opacity and not the number of children.
  for (const Case& c : {
           Case{"selected, in use", chip_source("a", false, true), true, 1, 0.95f},
           Case{"deselected, in use", chip_source("a", false, false), true, 1, 0.0f},
           Case{"locked, in use", chip_source("a", true, true), true, 1, std::nullopt},
           Case{"another designer's", chip_source("a", false, true), false, 0, std::nullopt},
           Case{"locked, another designer's", chip_source("a", true, false), false, 1, std::nullopt},
       }) {
    build(
        [&](SettingsView& v, const ThemeColors& colors, brix::Window& window, brix::Context<SettingsView>& cx) {
          return brix::AnyElement(source_chip(v, c.row, c.active, colors, window, cx));
        },
        [&](const brix::AnyElement& chip) {
          EXPECT_EQ(icons(chip).size(), tile_icons + c.icons) << c.name;
          const auto& children = as_div(chip)->children();
          // The check box is the chip's last child, so its opacity is read from there.
          brix::Div* last = as_div(children.back());
          // Where no check is expected, both sides are nullopt and the opacity of the last child
          // is not looked at.
          EXPECT_EQ(c.check_shown ? last->style().opacity : std::nullopt, c.check_shown) << c.name;
          // A cursor is set only on a chip that can be toggled: the designer is in use and the
          // source is not locked.
          EXPECT_EQ(as_div(chip)->style().mouse_cursor.has_value(), c.active && !c.row.locked) << c.name;
          EXPECT_EQ(texts(chip).front(), "Title a") << c.name;
        });
  }
}

// Uses a locked source without tags, so that exactly three children remain and can be addressed by
// index.
TEST_F(SourceChipsTest, AChipIs38PxHighWithItsMarksInFixedBoxes) {
  build(
      [&](SettingsView& v, const ThemeColors& colors, brix::Window& window, brix::Context<SettingsView>& cx) {
        return brix::AnyElement(source_chip(v, chip_source("a", true), true, colors, window, cx));
      },
      [&](const brix::AnyElement& built) {
        brix::Div* chip = as_div(built);
        EXPECT_EQ(chip->style().size.height, brix::Length::pixels(38));
        // The same 9 px by which chip_bounds widens the children's rectangle; the two have to
        // change together.
        EXPECT_EQ(chip->style().padding.left, brix::DefiniteLength::pixels(9));
        EXPECT_EQ(chip->style().padding.right, brix::DefiniteLength::pixels(9));
        EXPECT_EQ(chip->style().flex_grow, 1.0f);
        // A minimum width of 0 lets the chip shrink below its content's natural width, so a long
        // title can't push the columns apart.
        EXPECT_EQ(chip->style().min_size.width, brix::Length::pixels(0));
        const auto& children = chip->children();
        ASSERT_EQ(children.size(), 3u) << "favicon, title, lock";
        // The title may shrink, but not below 36 px, while the lock keeps its 14 px box.
        EXPECT_EQ(as_div(children[1])->style().min_size.width, brix::Length::pixels(36));
        EXPECT_EQ(as_div(children[2])->style().size.width, brix::Length::pixels(14));
      });
}

// Only the first tag is drawn as a pill. Of the four slots two have labels, so the badge reads 2 -
// 1 = "+1"; empty labels count for nothing.
TEST_F(SourceChipsTest, ATagPillAndTheCountOfTheOthers) {
  app::SourceRow row = chip_source("a");
  row.tags = {chip_tag("Tech"), chip_tag("Daily"), chip_tag(""), chip_tag("")};
  build(
      [&](SettingsView& v, const ThemeColors& colors, brix::Window& window, brix::Context<SettingsView>& cx) {
        return brix::AnyElement(source_chip(v, row, true, colors, window, cx));
      },
      [&](const brix::AnyElement& chip) {
        EXPECT_EQ(texts(chip), (std::vector<std::string>{"Title a", "Tech", "+1"}));
      });
}

}  // namespace
}  // namespace kivora::ui::settings

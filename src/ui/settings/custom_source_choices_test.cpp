/*
 * Builds a row of source chips in a frame of a test window and reads the element tree that comes
 * back: its texts, icons, styles and click listeners. The fixture's snapshot and shared context
 * are the inputs, so a test sets them before it calls build_row. Clicks run inside the inspection,
 * while the window and the App of that frame are at hand. What a click did to the shared form and
 * to the published snapshots is read once build_row has returned.
 */
#include "src/ui/settings/custom_source_choices.h"

#include <gtest/gtest.h>

#include "framework/elements/svg/svg.h"
#include "kit/theme/rgb.h"
#include "src/app/app_shared.h"
#include "src/app/ui_snapshot.h"
#include "src/ui/settings/custom_test_support.h"

namespace kivora::ui::settings {
namespace {

using components::testing::as_div;
using components::testing::find_div;
using testing::clickable;
using testing::source_choice;

// Has to match the name and id the chip is built with, or find_div comes back with nullptr.
brix::ElementId chip_id(int64_t id) { return brix::ElementId::named_integer("custom-src-choice", id); }

class CustomSourceChoicesTest : public testing::CustomTest {
 protected:
  // Taking a vector lets a test write the run as a braced list. The vector lives until the call
  // returns, so the span made from it stays valid during the build.
  void build_row(std::vector<app::CustomSourceRow> run, size_t columns, const Inspect& inspect) {
    build_in_frame(
        [&](brix::Window& w, brix::App& app) {
          return brix::AnyElement(custom_source_choice_row(run, snapshot, shared, colors, 0, columns, w, app));
        },
        inspect);
  }

  // Passed to the row by reference, so a flag set here before build_row counts for that build.
  app::UiSnapshot snapshot;
};

// What a chip shows and whether it takes a click, by its flags.
TEST_F(CustomSourceChoicesTest, EachChipShowsItsStateAndOnlyAnOpenOneTakesClicks) {
  enum Mark { NoMark, Lock, Check };
  struct Case {
    const char* name;
    bool subscribed, locked, free, selected, busy;
    const char* daily;
    std::vector<std::string> texts;
    Mark mark;
    bool takes_clicks;
  };
  // The subscribed and free case expects the "Subscribed" tag alone. A locked and subscribed chip
  // keeps its lock, while one that is just subscribed has no mark at all.
  const Case cases[] = {
      {"plain", false, false, false, false, false, "", {"Daily News"}, Check, true},
      {"with news a day", false, false, false, false, false, "3.4", {"Daily News (~3.4)"}, Check, true},
      {"selected", false, false, false, true, false, "", {"Daily News"}, Check, true},
      {"free", false, false, true, false, false, "", {"Daily News", "Free · 0 pt"}, Check, true},
      {"subscribed wins over free", true, false, true, false, false, "", {"Daily News", "Subscribed"}, NoMark, false},
      {"locked", false, true, false, false, false, "", {"Daily News"}, Lock, false},
      {"locked and subscribed", true, true, false, false, false, "", {"Daily News", "Subscribed"}, Lock, false},
      {"busy", false, false, false, false, true, "", {"Daily News"}, Check, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::CustomSourceRow choice = source_choice(7, "Daily News");
    choice.subscribed = c.subscribed;
    choice.locked = c.locked;
    choice.free = c.free;
    choice.selected = c.selected;
    choice.news_per_day = brix::SharedString(c.daily);
    // The snapshot outlives a case, so the flag is written in each round and a busy case cannot
    // leak into the next.
    snapshot.custom_busy = c.busy;
    build_row({choice}, 1, [&](const brix::AnyElement& built, brix::Window&, brix::App&) {
      brix::Div* chip = find_div(built, chip_id(7));
      // A failed ASSERT leaves the lambda, not the test: the rest of this case is skipped and the
      // loop goes on.
      ASSERT_NE(chip, nullptr);
      EXPECT_EQ(components::testing::texts(built), c.texts);
      EXPECT_EQ(clickable(chip), c.takes_clicks);
      EXPECT_EQ(chip->style().mouse_cursor.has_value(), c.takes_clicks);
      // A selected chip still takes clicks but has no hover style, so the two conditions differ in
      // the "selected" case.
      EXPECT_EQ(chip->interactivity().hover_style != nullptr, c.takes_clicks && !c.selected);
      EXPECT_EQ(chip->style().size.height, brix::Length::pixels(36));
      EXPECT_EQ(chip->style().border_color, c.selected ? colors.accent : colors.border);
      // Child 0 is the favicon tile, child 1 the label. The label is muted for a subscribed,
      // locked or busy source.
      const brix::AnyElement& label = chip->children()[1];
      EXPECT_EQ(as_div(label)->style().text.color,
                c.subscribed || c.locked || c.busy ? colors.text_tertiary : colors.text);

      std::vector<brix::Svg*> icons = components::testing::icons(built);
      // The favicon tile's globe comes first.
      ASSERT_EQ(icons.size(), c.mark == NoMark ? 1u : 2u);
      // Without a mark the chip's last child is not a mark box, so the checks below do not apply.
      if (c.mark == NoMark) return;
      const brix::AnyElement& mark_box = chip->children().back();
      // The lock in the muted colour, the check in the accent.
      EXPECT_EQ(icons.back()->style().text.color, c.mark == Lock ? colors.text_tertiary : colors.accent);
      const std::optional<float> opacity = as_div(mark_box)->style().opacity;
      // The check is built for unticked chips too, with opacity 0; that is why "plain" expects two
      // icons. The lock leaves the opacity unset.
      if (c.mark == Check) {
        EXPECT_EQ(opacity, std::optional<float>(c.selected ? 1.0f : 0.0f)) << "the hidden check keeps its place";
      } else {
        EXPECT_EQ(opacity, std::nullopt);
      }
    });
  }
}

TEST_F(CustomSourceChoicesTest, ASelectedChipIsFilledWhiteInTheLightPalette) {
  app::CustomSourceRow choice = source_choice(1, "A");
  choice.selected = true;
  build_row({choice}, 1, [&](const brix::AnyElement& built, brix::Window&, brix::App&) {
    brix::Div* chip = find_div(built, chip_id(1));
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(chip->style().background.has_value());
    // White at 242/255, about 95 % opaque.
    EXPECT_EQ(chip->style().background->solid, brix_kit::white(242 / 255.0f));
  });
}

// A short last row is filled up with empty cells that share the room as the chips do.
TEST_F(CustomSourceChoicesTest, AShortRowIsFilledUpToTheColumns) {
  // One source in three columns gives one chip and two empty cells.
  build_row({source_choice(1, "A")}, 3, [&](const brix::AnyElement& built, brix::Window&, brix::App&) {
    brix::Div* row = as_div(built);
    ASSERT_EQ(row->children().size(), 3u);
    for (size_t cell = 0; cell < 3; ++cell) {
      const brix::StyleRefinement& style = as_div(row->children()[cell])->style();
      // Equal grow factors on a zero basis split the width evenly whatever a cell holds, and the
      // zero minimum lets a long title shrink below its natural width.
      EXPECT_EQ(style.flex_grow, std::optional<float>(1));
      EXPECT_EQ(style.flex_shrink, std::optional<float>(1));
      EXPECT_EQ(style.flex_basis, brix::Length::pixels(0));
      EXPECT_EQ(style.min_size.width, brix::Length::pixels(0));
    }
    EXPECT_TRUE(as_div(row->children()[2])->children().empty());
  });
}

// A click ticks the source in the shared form and publishes the view data; a second one
// unticks it.
TEST_F(CustomSourceChoicesTest, AClickTogglesTheSourceInTheSharedForm) {
  // The order matters: the form persists between the rounds, so the first click ticks 42 and the
  // second, on a chip built from the same data, unticks it. The toggle thus follows the form and
  // not the chip's own flag.
  for (bool ticked : {true, false}) {
    SCOPED_TRACE(ticked);
    build_row({source_choice(42, "A")}, 1, [&](const brix::AnyElement& built, brix::Window& w, brix::App& app) {
      testing::click(find_div(built, chip_id(42)), w, app);
    });
    EXPECT_EQ(shared->custom_form.lock()->selected.contains(42), ticked);
    EXPECT_FALSE(ui().snapshots.empty());
    // Emptied so that the second round has to publish a snapshot of its own.
    ui().snapshots.clear();
  }
  EXPECT_TRUE(sent().empty()) << "the coordinator is not asked";
}

TEST_F(CustomSourceChoicesTest, WithoutTheSharedContextAClickDoesNothing) {
  // Reset before the build, so that the chip is made without a context.
  shared.reset();
  build_row({source_choice(42, "A")}, 1, [&](const brix::AnyElement& built, brix::Window& w, brix::App& app) {
    testing::click(find_div(built, chip_id(42)), w, app);
  });
  EXPECT_TRUE(ui().snapshots.empty());
}

}  // namespace
}  // namespace kivora::ui::settings

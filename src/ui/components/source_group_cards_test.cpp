/*
 * Checks how source groups become cards and how a group's sources are picked out of the page's
 * list. A case builds its rows with `source`, passes them with one or two groups to
 * `source_group_cards`, and renders the resulting cards in a test window to read back the texts,
 * ids and switch state. The last test goes further and sends a real click through a drawn window,
 * to see that the listing's update is called. The inputs hold only a span of the sources, so the
 * vector behind it has to outlive the cards' construction.
 */
#include "src/ui/components/source_group_cards.h"

#include <gtest/gtest.h>

#include "framework/window/stateless_view.h"
#include "src/ui/components/component_test_support.h"

namespace kivora::ui::components {
namespace {

using testing::find_div;
using testing::inspect_built;
using testing::PaletteWindow;

// Sets only the key and the two flags that the tests vary; the other fields keep their defaults.
app::SourceRow source(const char* group, bool locked, bool subscribed) {
  app::SourceRow row;
  row.group_key = group;
  row.locked = locked;
  row.subscribed = subscribed;
  return row;
}

TEST(SourceGroupCardsTest, GroupSourcesKeepsTheGroupsSourcesInOrder) {
  // The two "a" rows differ in their flags, the first only subscribed and the second only locked,
  // so the checks below tell them apart and would notice a swapped order.
  std::vector<app::SourceRow> sources{source("a", false, true), source("b", false, false), source("a", true, false)};
  std::vector<app::SourceRow> in_a = group_sources(sources, "a");
  ASSERT_EQ(in_a.size(), 2u);
  EXPECT_TRUE(in_a[0].subscribed);
  EXPECT_TRUE(in_a[1].locked);
  // A key that no source carries gives an empty list, not an error.
  EXPECT_TRUE(group_sources(sources, "c").empty());
}

// What each group's card shows: its title, its badge, and whether its header has the group's
// switch and in which position.
TEST(SourceGroupCardsTest, EachGroupsCardShowsItsTitleBadgeAndSwitch) {
  struct Case {
    const char* name;
    const char* label;
    bool selectable;
    std::vector<app::SourceRow> sources;
    std::vector<std::string> texts;  // title then badge
    std::optional<bool> switch_on;   // none: no switch
  };
  // The badge comes from the group's own counts, 1 of 3, not from the rows: it stays "1/3" even
  // with one or two rows, and shrinks to the total "3" when the page is not selectable. The switch
  // follows the rows. Locked ones are left out, so one subscribed row beside a locked,
  // unsubscribed one reads as on, and a group without an unlocked row of its own has no switch.
  const Case cases[] = {
      {"named, some on", "News", true, {source("g", false, true), source("g", false, false)}, {"News", "1/3"}, false},
      {"every switchable one on",
       "News",
       true,
       {source("g", false, true), source("g", true, false)},
       {"News", "1/3"},
       true},
      {"unnamed", "", true, {source("g", false, false)}, {"Other", "1/3"}, false},
      {"not selectable", "News", false, {source("g", false, true)}, {"News", "3"}, std::nullopt},
      {"all locked", "News", true, {source("g", true, false), source("g", true, true)}, {"News", "1/3"}, std::nullopt},
      {"sources of other groups only", "News", true, {source("h", false, true)}, {"News", "1/3"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A window of its own: the switch's thumb starts where the case puts it.
    PaletteWindow window(0, [](brix::Window&, brix::App&) { return brix::AnyElement(brix::div()); });
    // Total 3, selected 1 and collapsed in each case, so that differences between the cards come
    // from the label, the selectable flag and the rows.
    std::vector<SourceGroup> groups{{"designer", "g", c.label, "", 3, 1, false}};
    SourceGroupInputs inputs;
    inputs.selectable = c.selectable;
    inputs.sources = c.sources;
    std::vector<CollapsibleGroupCard> cards = source_group_cards(groups, inputs);
    ASSERT_EQ(cards.size(), 1u);
    inspect_built(
        window, [&](brix::Window& w, brix::App& app) { return std::move(cards[0]).render(w, app); },
        [&](const brix::AnyElement& built) {
          EXPECT_EQ(testing::texts(built), c.texts);
          brix::Div* toggle = find_div(built, brix::ElementId::named_integer("grp-batch-sw", 0));
          // Stops before the position is read when presence and expectation disagree, which keeps
          // the dereference of `switch_on` below valid.
          ASSERT_EQ(toggle != nullptr, c.switch_on.has_value());
          if (toggle != nullptr) {
            ASSERT_NE(toggle->interactivity().a11y_props, nullptr);
            EXPECT_EQ(toggle->interactivity().a11y_props->toggled,
                      *c.switch_on ? host::a11y::Toggled::on : host::a11y::Toggled::off);
          }
        });
  }
}

// Each card and its switch carry the group's index, so that each keeps its own animations.
TEST(SourceGroupCardsTest, TheGroupsIndexIsInTheIdsOfItsCardAndSwitch) {
  std::vector<app::SourceRow> sources{source("a", false, false), source("b", false, false)};
  std::vector<SourceGroup> groups{{"designer", "a", "A", "", 1, 0, false}, {"designer", "b", "B", "", 1, 0, true}};
  SourceGroupInputs inputs;
  inputs.selectable = true;
  inputs.sources = sources;
  int grids = 0;
  // Each group has exactly one source, so a span of another size would mean that rows of the other
  // group got in.
  inputs.chip_grid = [&](std::span<const app::SourceRow> in_group) {
    ++grids;
    EXPECT_EQ(in_group.size(), 1u);
    return brix::div();
  };
  std::vector<CollapsibleGroupCard> cards = source_group_cards(groups, inputs);
  ASSERT_EQ(cards.size(), 2u);
  // Two grids although the first group is collapsed: the chips are built along with the cards,
  // before either is rendered.
  EXPECT_EQ(grids, 2);
  PaletteWindow window(0, [](brix::Window&, brix::App&) { return brix::AnyElement(brix::div()); });
  for (uint64_t i = 0; i < 2; ++i) {
    inspect_built(
        window, [&](brix::Window& w, brix::App& app) { return std::move(cards[i]).render(w, app); },
        [&](const brix::AnyElement& built) {
          const brix::ElementId card = brix::ElementId::named_integer("src-group", i);
          EXPECT_NE(find_div(built, brix::ElementId::named_child(card, "header")), nullptr) << i;
          EXPECT_NE(find_div(built, brix::ElementId::named_integer("grp-batch-sw", i)), nullptr) << i;
        });
  }
}

// A header click updates the listing view, whose update runs the toggle of the group's key.
TEST(SourceGroupCardsTest, AHeaderClickTogglesTheGroupInsideTheListingsUpdate) {
  std::vector<app::SourceRow> sources{source("a", false, false)};
  std::vector<SourceGroup> groups{{"designer", "a", "A", "", 1, 0, false}};
  int updates = 0;
  SourceGroupInputs inputs;
  inputs.sources = sources;
  inputs.update_listing = [&](brix::App&, brix::FunctionRef<void()> toggle) {
    ++updates;
    toggle();
  };
  // Filled inside the window's render callback, anew at each render, because placing the card
  // moves it out of the vector.
  std::optional<std::vector<CollapsibleGroupCard>> cards;
  PaletteWindow window(0, [&](brix::Window& w, brix::App&) {
    cards = source_group_cards(groups, inputs);
    return brix::stateless_view(std::move(cards->front()), w);
  });
  // The frame has to be drawn first, so that the header has a place for the click to land on.
  window.draw();
  window.click(100, 24);
  EXPECT_EQ(updates, 1);
}

}  // namespace
}  // namespace kivora::ui::components

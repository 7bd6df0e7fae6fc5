/*
 * Tests the feed settings page at two levels: the pure layout helpers are called with tables of
 * cases, and the page itself is built as an element tree and searched by id and text. Each page
 * test writes view data into the store's snapshot, builds the tree from it, and runs the click
 * listeners found there. Results are then read from the view's own state, the saved config text or
 * the messages sent. The config and the snapshot are separate: the page shows what the snapshot
 * holds, while clicks change the config, so a test needs matching ids in both.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/context.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "kit/input/input_state.h"
#include "kit/root/root.h"
#include "src/app/ui_snapshot.h"
#include "src/core/config/selection_test_support.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/settings/feed_cards.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using components::testing::find_div;
using components::testing::texts;

app::Text feed_text(const std::string& value) { return app::Text(value); }

// The designer's title and the label are derived from the arguments, so expected texts can be
// worked out: key "a1" with designer "ann" gives the label "Channel a1" and the designer title
// "ann title".
app::BundleChannelEntry test_channel(const std::string& key, const std::string& designer, bool selected) {
  app::BundleChannelEntry entry;
  entry.channel = feed_text(key);
  entry.designer = feed_text(designer);
  entry.designer_title = feed_text(designer + " title");
  entry.label = feed_text("Channel " + key);
  entry.selected = selected;
  return entry;
}

// A bundle of the designers' channels, in order: "a1" of "ann", "b1" of "bob" and so on.
app::FeedBundleCard test_bundle(const std::string& id, std::vector<std::string> designers,
                                std::vector<app::BundleChannelEntry> channels) {
  app::FeedBundleCard card;
  card.id = feed_text(id);
  card.title = feed_text("Bundle " + id);
  card.host = feed_text("feeds.example");
  for (const std::string& name : designers) card.designers.push_back({feed_text(name), feed_text(name + " title")});
  card.channels = std::move(channels);
  // Both counts come from the channel list, so the card's summary agrees with its cells. Two
  // channels with one selected give 1 and 2, which the page shows as "1 / 2 channels". The count
  // of selected channels is added onto the card's default value.
  card.channel_count = static_cast<uint32_t>(card.channels.size());
  for (const app::BundleChannelEntry& entry : card.channels) card.selected_count += entry.selected ? 1 : 0;
  card.enabled = true;
  return card;
}

// The box whose child has the id, anywhere in the tree.
brix::Div* row_holding(const brix::AnyElement& element, const brix::ElementId& id) {
  // Depth-first search that returns the parent, not the match. For each child the id is compared
  // before the search goes deeper, and the first hit in tree order wins. The element passed in is
  // never itself compared, and anything that is not a div ends its branch with null.
  brix::Div* div = components::testing::as_div(element);
  if (div == nullptr) return nullptr;
  for (const brix::AnyElement& child : div->children()) {
    if (brix::Div* inner = components::testing::as_div(child); inner && inner->id() == id) return div;
    if (brix::Div* found = row_holding(child, id)) return found;
  }
  return nullptr;
}

TEST(FeedsLayout, ChannelColumnsFitTheCardsInnerWidth) {
  struct Case {
    float width, padding;
    uint32_t columns;
  };
  // A width of 0 still gives one column, so a caller can divide by the result. The fifth width
  // works out to 444 without padding and gives two columns. The pair 700 and 20 is the one the
  // seven-channel test builds its page with.
  for (const Case& c : std::vector<Case>{
           {480, 32, 1}, {1000, 32, 4}, {700, 20, 3}, {0, 0, 1}, {244 + 2 * 0 + 200, 0, 2}, {2000, 0, 9}}) {
    EXPECT_EQ(channel_columns(c.width, c.padding), c.columns) << c.width << " " << c.padding;
  }
}

TEST(FeedsLayout, TheDesignerFilterDecidesTheChannelsShown) {
  const app::FeedBundleCard mixed =
      test_bundle("m", {"ann", "bob"},
                  {test_channel("a1", "ann", true), test_channel("b1", "bob", false), test_channel("a2", "ann", true)});
  const app::FeedBundleCard single =
      test_bundle("s", {"ann"}, {test_channel("a1", "ann", false), test_channel("a2", "ann", false)});
  // With no channels, "all selected" and "none selected" both hold, which is what later disables
  // both buttons on an empty card.
  const app::FeedBundleCard empty = test_bundle("e", {"ann", "bob"}, {});
  struct Case {
    const char* name;
    // A reference, so the three bundles above must outlive the table; copying a case into the
    // vector keeps it bound to the same bundle.
    const app::FeedBundleCard& bundle;
    std::optional<std::string> chosen;
    std::string filter;
    std::vector<std::string> shown;
    bool all_selected, none_selected, show_designer;
  };
  // A stored choice counts only if the bundle has more than one designer and still lists the
  // chosen one; otherwise the filter comes back empty and all channels show. The selection flags
  // cover only the shown channels: in the mixed bundle, "ann" leaves a1 and a2, both selected, so
  // all_selected is true although b1 is not. The designer is shown only while several designers
  // are mixed, that is, with no filter in force.
  for (const Case& c : std::vector<Case>{
           {"two designers, no choice", mixed, std::nullopt, "", {"a1", "b1", "a2"}, false, false, true},
           {"one designer chosen", mixed, "ann", "ann", {"a1", "a2"}, true, false, false},
           {"the other chosen", mixed, "bob", "bob", {"b1"}, false, true, false},
           {"a designer the bundle lost", mixed, "cid", "", {"a1", "b1", "a2"}, false, false, true},
           {"one designer: chips do not count", single, "ann", "", {"a1", "a2"}, false, true, false},
           {"nothing shown", empty, "ann", "ann", {}, true, true, false},
       }) {
    SharedStringMap<brix::SharedString> filters;
    // The map is keyed by bundle id, and a case without a choice leaves it empty rather than
    // storing an empty string.
    if (c.chosen) filters.emplace(c.bundle.id, brix::SharedString(*c.chosen));
    const BundleChannels found = bundle_channels(c.bundle, filters);
    EXPECT_EQ(found.filter, c.filter) << c.name;
    EXPECT_EQ(found.shown_keys, c.shown) << c.name;
    EXPECT_EQ(found.shown.size(), c.shown.size()) << c.name;
    EXPECT_EQ(found.all_selected, c.all_selected) << c.name;
    EXPECT_EQ(found.none_selected, c.none_selected) << c.name;
    EXPECT_EQ(found.show_designer, c.show_designer) << c.name;
  }
}

TEST(FeedsLayout, ACellsLabelAndBadge) {
  struct Case {
    const char* aspect;
    const char* tag;
    const char* per_day;
    bool show_designer;
    std::string label;
    std::optional<std::string> badge;
    std::string tone;
    float max_width;
  };
  // The label is built from parts that drop out when not wanted: title, then the designer after a
  // middle dot, then the daily rate in brackets if there is one. For the badge, a 9:16 aspect wins
  // over the tag and brings its own tone and width; a 16:9 aspect lets the tag through with the
  // tag's tone. With both texts empty there is no badge.
  for (const Case& c : std::vector<Case>{
           {"16:9", "Nature", "3.5", true, "T \u00b7 D (~3.5)", "Nature", "emerald", 78},
           {"9:16", "Nature", "3.5", false, "T (~3.5)", "9:16", "sky", 64},
           {"", "", "", false, "T", std::nullopt, "", 0},
           {"", "", "", true, "T \u00b7 D", std::nullopt, "", 0},
       }) {
    app::BundleChannelEntry entry;
    entry.label = feed_text("T");
    entry.designer_title = feed_text("D");
    entry.news_per_day = feed_text(c.per_day);
    entry.aspect = feed_text(c.aspect);
    entry.tag = app::TagChip{feed_text(c.tag), {}, feed_text("emerald")};
    EXPECT_EQ(channel_cell_label(entry, c.show_designer), c.label);
    std::optional<CellBadge> badge = channel_cell_badge(entry);
    ASSERT_EQ(badge.has_value(), c.badge.has_value()) << c.label;
    // The presence check above has already passed, so an absent badge is the expected result here
    // and there is nothing to dereference.
    if (!badge) continue;
    EXPECT_EQ(badge->chip.label.view(), *c.badge);
    EXPECT_EQ(badge->chip.tone.view(), c.tone);
    EXPECT_EQ(badge->max_width, c.max_width);
  }
}

// The Feeds page of an open settings window, built from the store's view data and read as an
// element tree; its buttons' click handlers are run as a click would.
class FeedsPageTest : public state::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // These ids are what the click handlers must find: snapshot bundles named "b1" and rows named
    // "c1" stand for these config entries. The list is filled before start() runs.
    config.external_feeds = {
        kivora::testing::imported_feed("b1", "https://feeds.example/thumb.json", ExternalFeedKind::Bundle),
        kivora::testing::imported_feed("c1", "https://feeds.example/rss.xml", ExternalFeedKind::Rss)};
    start();
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
    state::create_ui_store(*test.borrow(), shared);
    open_settings_window(shared, SettingsPage::Feeds, {}, *test.borrow());
    test.run_until_parked();
    // store() borrows the app itself, so it is called in a statement of its own and its borrow has
    // ended before the next one starts. The other helpers fetch their entity first for the same
    // reason.
    const brix::Entity<state::UiStore> ui_store = store();
    // The store must exist and the window must be open by now, since the window's id is read back
    // from the store.
    window = test.borrow()->read_entity(ui_store).settings_window->id;
  }
  void TearDown() override {
    (void)test.borrow()->update_window(window, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
    // Lets the removal finish before the base class takes down what the window was using.
    test.run_until_parked();
    StoreTest::TearDown();
  }

  brix::Entity<state::UiStore> store() {
    brix::AppMut app = test.borrow();
    return state::UiStoreHandle::lookup(*app)->store;
  }
  // Edits the current snapshot in place instead of replacing it, so successive calls add up: a
  // test can set import_busy later and keep the rows it gave before.
  void show(const std::function<void(app::UiSnapshot&)>& change) {
    const brix::Entity<state::UiStore> ui_store = store();
    test.borrow()->update_entity(ui_store,
                                 [&](state::UiStore& s, brix::Context<state::UiStore>&) { change(s.snapshot); });
    test.run_until_parked();
  }
  brix::Entity<SettingsView> view() {
    std::optional<brix::Entity<SettingsView>> found;
    (void)test.borrow()->update_window(window, [&](brix::AnyView root, brix::Window&, brix::App& a) {
      // The window's root view is the kit's Root, which wraps the page's view, so two downcasts
      // are needed to reach SettingsView.
      found = a.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<SettingsView>();
    });
    return *found;
  }
  const SettingsView& read() {
    const brix::Entity<SettingsView> settings = view();
    return test.borrow()->read_entity(settings);
  }

  using Inspect = std::function<void(const brix::AnyElement&, brix::Window&, brix::App&)>;
  // Builds the page at the width and side padding and hands it over outside the view's update.
  void build(const Inspect& inspect, float width = 1000, float padding = 32) {
    const brix::Entity<SettingsView> settings = view();
    (void)test.borrow()->update_window(window, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      // Elements are allocated from the app's arena, so the scope must be open before the page is
      // built and remain so until the tree has been dropped.
      brix::ElementArenaScope arena(app.element_arena());
      std::optional<brix::AnyElement> page;
      const ThemeColors colors = theme_colors(ThemeFacts{});
      // The page is built inside the view's update but inspected after it, because click listeners
      // update the same view and would otherwise run nested in that update. Building is not free
      // of effects: it can change the view, as with a lone bundle that gets marked expanded.
      app.update_entity(settings, [&](SettingsView& v, brix::Context<SettingsView>& cx) {
        // This copy is gone when the lambda returns, before the tree is inspected, so neither the
        // elements nor their listeners may keep a reference to it.
        const app::UiSnapshot snapshot = app.read_entity(v.store).snapshot;
        page.emplace(feeds_page(PageContext{v, snapshot, width, padding, colors, w, cx}));
      });
      inspect(*page, w, app);
      // The tree goes before the arena is cleared, because its elements live in that memory.
      page.reset();
      app.element_arena().clear();
    });
    // Effects queued by listeners that ran in the inspection settle here, so a caller can check
    // the saved config and sent messages straight after a click.
    test.run_until_parked();
  }
  // Whether the button with the id is there and takes clicks.
  std::optional<bool> enabled(const brix::ElementId& id) {
    // Three answers: nullopt means that no such button was built, for instance because its card is
    // collapsed; false means present but disabled; true means it can be used. Focusability serves
    // as the sign of being enabled.
    std::optional<bool> found;
    build([&](const brix::AnyElement& page, brix::Window&, brix::App&) {
      if (brix::Div* button = find_div(page, id)) found = button->interactivity().focusable;
    });
    return found;
  }
  void click(const brix::ElementId& id) {
    build([&](const brix::AnyElement& page, brix::Window& w, brix::App& app) {
      brix::Div* target = find_div(page, id);
      // A failed ASSERT returns only from this lambda, so the test is marked failed but its body
      // goes on after the click.
      ASSERT_NE(target, nullptr);
      ASSERT_TRUE(target->interactivity().click_listeners);
      // The listeners are called directly with a default event, so no pointer position or hit test
      // is involved. The page is built anew for each click, so ids refer to the state at that
      // moment.
      for (const brix::ClickListener& listener : *target->interactivity().click_listeners)
        (*listener)(brix::ClickEvent{}, w, app);
    });
  }
  void type(const std::string& typed) {
    const brix::Entity<brix_kit::InputState> input = *read().feed_url_input;
    (void)test.borrow()->update_window(window, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      app.update_entity(
          input, [&](brix_kit::InputState& s, brix::Context<brix_kit::InputState>& cx) { s.set_value(typed, w, cx); });
    });
  }
  std::vector<std::string> page_texts() {
    std::vector<std::string> found;
    build([&](const brix::AnyElement& page, brix::Window&, brix::App&) { found = texts(page); });
    return found;
  }
  static bool has(const std::vector<std::string>& all, const std::string& wanted) {
    // Compares whole texts, not parts: "Bundle" is not satisfied by "Bundle b1", and a label with
    // a designer title does not match the bare label.
    return std::find(all.begin(), all.end(), wanted) != all.end();
  }

  brix::testing::TestApp test;
  brix::WindowId window{};
};

TEST_F(FeedsPageTest, WithoutImportsThereIsNoRefreshNoSwitchAndNoSection) {
  // The config has two feeds, but no view data has been given, so only the import form appears.
  // This shows that the sections and the refresh button depend on the snapshot.
  build([](const brix::AnyElement& page, brix::Window&, brix::App&) {
    EXPECT_NE(find_div(page, "feeds-page-scroll"), nullptr);
    EXPECT_NE(find_div(page, "ext-import-submit"), nullptr);
    EXPECT_NE(find_div(page, "ext-open-feed-spec"), nullptr);
    EXPECT_EQ(find_div(page, "ext-feeds-refresh"), nullptr);
    const std::vector<std::string> all = texts(page);
    EXPECT_TRUE(has(all, "Feeds"));
    EXPECT_TRUE(has(all, "Import feed URL"));
    EXPECT_TRUE(has(all, "JSON format spec"));
    EXPECT_FALSE(has(all, "Imported bundles"));
    EXPECT_FALSE(has(all, "Channels & RSS feeds"));
  });
}

TEST_F(FeedsPageTest, ALoneBundleOpensExpandedAndStaysSo) {
  // One channel of the two is selected, which is where "1 / 2 channels" and the first cell's "on"
  // state below come from. At the default width of 1000 there are four columns, so both cells are
  // in row 0.
  show([](app::UiSnapshot& s) {
    s.feed_bundles = {
        test_bundle("b1", {"ann", "bob"}, {test_channel("a1", "ann", true), test_channel("b1", "bob", false)})};
  });
  build([](const brix::AnyElement& page, brix::Window&, brix::App&) {
    EXPECT_NE(find_div(page, "ext-feeds-refresh"), nullptr);
    EXPECT_NE(find_div(page, brix::ElementId::named_integer("ext-bundle-expand", 0)), nullptr);
    EXPECT_NE(find_div(page, brix::ElementId::named_integer("ext-b-des-all", 0)), nullptr);
    EXPECT_NE(find_div(page, brix::ElementId::named_integer("ext-b-0-des", 1)), nullptr);
    // The keyboard reaches what the pointer clicks, and assistive tools read its state.
    for (const brix::ElementId& id :
         {brix::ElementId::named_integer("ext-bundle-expand", 0), brix::ElementId::named_integer("ext-b-des-all", 0),
          brix::ElementId::named_integer("ext-b-0-r-0", 1)}) {
      brix::Div* pressable = find_div(page, id);
      ASSERT_NE(pressable, nullptr);
      EXPECT_TRUE(pressable->interactivity().focusable);
      ASSERT_TRUE(pressable->interactivity().a11y_props);
    }
    EXPECT_EQ(
        find_div(page, brix::ElementId::named_integer("ext-bundle-expand", 0))->interactivity().a11y_props->expanded,
        std::optional<bool>(true));
    EXPECT_EQ(find_div(page, brix::ElementId::named_integer("ext-b-0-r-0", 0))->interactivity().a11y_props->toggled,
              std::optional<host::a11y::Toggled>(host::a11y::Toggled::on));
    EXPECT_EQ(find_div(page, brix::ElementId::named_integer("ext-b-des-all", 0))->interactivity().a11y_props->selected,
              std::optional<bool>(true));
    const std::vector<std::string> all = texts(page);
    EXPECT_TRUE(has(all, "Imported bundles"));
    EXPECT_TRUE(has(all, "Bundle b1"));
    EXPECT_TRUE(has(all, "Bundle"));
    EXPECT_TRUE(has(all, "1 / 2 channels"));
    EXPECT_TRUE(has(all, "feeds.example"));
    EXPECT_TRUE(has(all, "Channel a1 \u00b7 ann title"));
    EXPECT_TRUE(has(all, "Channels in bundle"));
  });
  // No click has happened; building the page put the id into the set.
  EXPECT_TRUE(read().expanded_bundles.contains(brix::SharedString("b1")));

  // The header's click takes it out; the next render puts it back.
  click(brix::ElementId::named_integer("ext-bundle-expand", 0));
  EXPECT_TRUE(read().expanded_bundles.empty());
  // The call to enabled() builds the page, and that build is the render that expands the card
  // again. The order matters: the check for an empty set must come before it.
  EXPECT_NE(enabled(brix::ElementId::named_integer("ext-b-sel-all", 0)), std::nullopt);
  EXPECT_TRUE(read().expanded_bundles.contains(brix::SharedString("b1")));
}

TEST_F(FeedsPageTest, TwoBundlesStartCollapsedAndToggleOnClick) {
  show([](app::UiSnapshot& s) {
    s.feed_bundles = {test_bundle("b1", {"ann"}, {test_channel("a1", "ann", true)}),
                      test_bundle("b2", {"ann"}, {test_channel("a1", "ann", true)})};
  });
  // With more than one bundle nothing is expanded automatically, and a collapsed card has no
  // Select all button to find.
  EXPECT_EQ(enabled(brix::ElementId::named_integer("ext-b-sel-all", 0)), std::nullopt);
  click(brix::ElementId::named_integer("ext-bundle-expand", 1));
  EXPECT_EQ(enabled(brix::ElementId::named_integer("ext-b-sel-all", 0)), std::nullopt);
  // The button exists now but is disabled, since the bundle's only channel is already selected.
  // The line before shows that the first card stayed closed.
  EXPECT_EQ(enabled(brix::ElementId::named_integer("ext-b-sel-all", 1)), std::optional<bool>(false));
  click(brix::ElementId::named_integer("ext-bundle-expand", 1));
  EXPECT_EQ(enabled(brix::ElementId::named_integer("ext-b-sel-all", 1)), std::nullopt);
}

TEST_F(FeedsPageTest, SevenChannelsInThreeColumnsMakeRowsOfThreeThreeAndOne) {
  std::vector<app::BundleChannelEntry> seven;
  for (int n = 0; n < 7; ++n) seven.push_back(test_channel("c" + std::to_string(n), "ann", false));
  show([&](app::UiSnapshot& s) { s.feed_bundles = {test_bundle("b1", {"ann"}, seven)}; });
  // Fixes the column count that the row arithmetic below relies on, so a change in the column rule
  // fails here first.
  ASSERT_EQ(channel_columns(700, 20), 3u);
  build(
      [](const brix::AnyElement& page, brix::Window&, brix::App&) {
        for (int row = 0; row < 3; ++row) {
          const std::string name = "ext-b-0-r-" + std::to_string(row);
          for (int cell = 0; cell < 3; ++cell) {
            // Seven cells fill rows 0 and 1 with three each and leave one for row 2: only cell 0
            // is there, and cells 1 and 2 must have no id to find.
            const bool there = row < 2 || cell == 0;
            EXPECT_EQ(find_div(page, brix::ElementId::named_integer(brix::SharedString(name), cell)) != nullptr, there)
                << row << " " << cell;
          }
        }
        // The short row's cell keeps its width: two fillers, growing as the cells do, after it.
        brix::Div* last_row = row_holding(page, brix::ElementId::named_integer("ext-b-0-r-2", 0));
        ASSERT_NE(last_row, nullptr);
        ASSERT_EQ(last_row->children().size(), 3u);
        for (size_t n = 1; n < 3; ++n) {
          brix::Div* filler = components::testing::as_div(last_row->children()[n]);
          ASSERT_NE(filler, nullptr);
          EXPECT_EQ(filler->style().flex_grow, std::optional<float>(1));
          EXPECT_TRUE(filler->children().empty());
        }
        EXPECT_EQ(find_div(page, brix::ElementId::named_integer("ext-b-0-r-3", 0)), nullptr);
      },
      700, 20);
}

TEST_F(FeedsPageTest, TheDesignerChipsNarrowTheCardAndAllWidensItAgain) {
  show([](app::UiSnapshot& s) {
    s.feed_bundles = {
        test_bundle("b1", {"ann", "bob"}, {test_channel("a1", "ann", true), test_channel("b1", "bob", false)}),
        test_bundle("b2", {"ann", "bob"}, {test_channel("a1", "ann", true), test_channel("b1", "bob", false)})};
  });
  // Two bundles start collapsed, so the card has to be opened before its chips and buttons can be
  // found.
  click(brix::ElementId::named_integer("ext-bundle-expand", 0));
  click(brix::ElementId::named_integer("ext-b-0-des", 0));
  click(brix::ElementId::named_integer("ext-b-0-des", 1));
  // The second chip replaces the first instead of adding to it: one entry per bundle, now "bob".
  EXPECT_EQ(read().bundle_designer_filter.size(), 1u);
  EXPECT_EQ(read().bundle_designer_filter.at(brix::SharedString("b1")).view(), "bob");
  std::vector<std::string> all = page_texts();
  EXPECT_TRUE(has(all, "Channel b1")) << "a designer's channels without the designer's title";
  EXPECT_FALSE(has(all, "Channel a1"));
  // Only bob's channel, unselected: Select all takes only it.
  EXPECT_EQ(enabled(brix::ElementId::named_integer("ext-b-clr", 0)), std::optional<bool>(false));
  click(brix::ElementId::named_integer("ext-b-sel-all", 0));
  // a1 is marked selected in the snapshot yet is not in the saved list, so the snapshot's marks
  // are not what gets written.
  EXPECT_EQ(saved("external_feeds").find("\"selected_channels\":[\"b1\"]") != std::string::npos, true)
      << saved("external_feeds");
  // This is the test's first look at the messages and finds just one, so opening the card and
  // choosing chips sent nothing; only the change of selection did.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));

  // The other bundle's choice is its own; "All" forgets the first one's.
  EXPECT_FALSE(read().bundle_designer_filter.contains(brix::SharedString("b2")));
  click(brix::ElementId::named_integer("ext-b-des-all", 0));
  EXPECT_TRUE(read().bundle_designer_filter.empty());
  all = page_texts();
  EXPECT_TRUE(has(all, "Channel a1 \u00b7 ann title"));
}

TEST_F(FeedsPageTest, TheFilterActionsRenderAgainEvenWhenNothingChanged) {
  // The view is observed directly and the filter functions are called without a page, so the count
  // reflects these calls alone. Each one runs to rest before the next.
  const brix::Entity<SettingsView> settings = view();
  int notified = 0;
  brix::Subscription counting =
      test.borrow()->observe(settings, [&](brix::Entity<SettingsView>, brix::App&) { ++notified; });
  auto act = [&](const std::function<void(SettingsView&, brix::Context<SettingsView>&)>& f) {
    test.borrow()->update_entity(settings, f);
    test.run_until_parked();
  };
  act([](SettingsView& v, brix::Context<SettingsView>& cx) { clear_bundle_designer_filter(v, "b1", cx); });
  // There was no filter for "b1" to clear, and the view is notified all the same.
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(read().bundle_designer_filter.empty());
  act([](SettingsView& v, brix::Context<SettingsView>& cx) { set_bundle_designer_filter(v, "b1", "ann", cx); });
  act([](SettingsView& v, brix::Context<SettingsView>& cx) { set_bundle_designer_filter(v, "b2", "bob", cx); });
  act([](SettingsView& v, brix::Context<SettingsView>& cx) { set_bundle_designer_filter(v, "b1", "bob", cx); });
  // One from the clear and three from the sets. The last set overwrote "ann" for b1 and left the
  // entry for b2 alone.
  EXPECT_EQ(notified, 4);
  EXPECT_EQ(read().bundle_designer_filter.at(brix::SharedString("b1")).view(), "bob");
  EXPECT_EQ(read().bundle_designer_filter.at(brix::SharedString("b2")).view(), "bob");
}

TEST_F(FeedsPageTest, SelectAllAndClearAreDisabledByWhatTheCardShows) {
  struct Case {
    std::vector<bool> selected;
    bool select_all, clear;
  };
  // Select all is disabled when all shown channels are selected, Clear when none is. A mixed card
  // enables both; an empty one disables both, because both conditions hold for no channels. A lone
  // bundle opens by itself, so no click is needed first.
  for (const Case& c : std::vector<Case>{{{true, true}, false, true},
                                         {{false, false}, true, false},
                                         {{true, false}, true, true},
                                         {{}, false, false}}) {
    std::vector<app::BundleChannelEntry> channels;
    for (size_t n = 0; n < c.selected.size(); ++n)
      channels.push_back(test_channel("c" + std::to_string(n), "ann", c.selected[n]));
    show([&](app::UiSnapshot& s) { s.feed_bundles = {test_bundle("b1", {"ann"}, channels)}; });
    EXPECT_EQ(enabled(brix::ElementId::named_integer("ext-b-sel-all", 0)), std::optional<bool>(c.select_all));
    EXPECT_EQ(enabled(brix::ElementId::named_integer("ext-b-clr", 0)), std::optional<bool>(c.clear));
  }
}

TEST_F(FeedsPageTest, ACellClickTogglesItsChannelAndDeleteRemovesTheBundle) {
  show([](app::UiSnapshot& s) { s.feed_bundles = {test_bundle("b1", {"ann"}, {test_channel("a1", "ann", false)})}; });
  click(brix::ElementId::named_integer("ext-b-0-r-0", 0));
  // The bundle's id in the snapshot leads to the config entry of the same id, and the toggled key
  // is saved there.
  EXPECT_NE(saved("external_feeds").find("\"selected_channels\":[\"a1\"]"), std::string::npos);
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
  click(brix::ElementId::named_integer("ext-bundle-del", 0));
  // The only channel key in this test is a1, so the quoted text can only be the feed's own id.
  EXPECT_EQ(saved("external_feeds").find("\"b1\""), std::string::npos) << saved("external_feeds");
  // sent() returns what has gone out since it was last called, so this is a second message, caused
  // by the deletion.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
}

TEST_F(FeedsPageTest, ChannelRowsCarryTheirPlaceAndActOnTheirFeed) {
  app::FeedChannelRow rss;
  rss.id = feed_text("c1");
  rss.title = feed_text("Wire");
  rss.subtitle = feed_text("feeds.example");
  rss.item_count = 1;
  rss.is_rss = true;
  rss.enabled = true;
  app::FeedChannelRow json = rss;
  json.id = feed_text("missing");
  json.is_rss = false;
  json.tags[0] = app::TagChip{feed_text("Space"), {}, feed_text("violet")};
  // The same feed is listed twice and the middle row has an id the config does not know. The
  // element ids still differ because they use the row's position, not the feed's id.
  show([&](app::UiSnapshot& s) { s.feed_channels = {rss, json, rss}; });
  build([](const brix::AnyElement& page, brix::Window&, brix::App&) {
    for (uint64_t n = 0; n < 3; ++n) {
      EXPECT_NE(find_div(page, brix::ElementId::named_integer("ext-ch-sw", n)), nullptr);
      EXPECT_NE(find_div(page, brix::ElementId::named_integer("ext-ch-del", n)), nullptr);
    }
    const std::vector<std::string> all = texts(page);
    EXPECT_TRUE(has(all, "Channels & RSS feeds"));
    EXPECT_TRUE(has(all, "RSS"));
    EXPECT_TRUE(has(all, "JSON"));
    // The count is put before a fixed word, so a single item also reads "items".
    EXPECT_TRUE(has(all, "1 items"));
    EXPECT_TRUE(has(all, "Space"));
    EXPECT_FALSE(has(all, "Imported bundles"));
  });
  // Position 0 is turned back into the feed id "c1", which then disappears from the saved config.
  click(brix::ElementId::named_integer("ext-ch-del", 0));
  EXPECT_EQ(saved("external_feeds").find("\"c1\""), std::string::npos);
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
}

TEST_F(FeedsPageTest, ImportNeedsAnAddressAndNoImportRunning) {
  // One default row is enough to make the refresh button appear, which this test also needs.
  show([](app::UiSnapshot& s) { s.feed_channels = {app::FeedChannelRow{}}; });
  EXPECT_EQ(enabled("ext-import-submit"), std::optional<bool>(false));
  type("   ");
  EXPECT_EQ(enabled("ext-import-submit"), std::optional<bool>(false)) << "blank";
  type(" https://feeds.example/a.json ");
  EXPECT_EQ(enabled("ext-import-submit"), std::optional<bool>(true));
  // Refresh does not depend on the address field, only on whether an import is running.
  EXPECT_EQ(enabled("ext-feeds-refresh"), std::optional<bool>(true));

  // The address is still in the field, so the busy flag alone disables the button.
  show([](app::UiSnapshot& s) { s.import_busy = true; });
  EXPECT_EQ(enabled("ext-import-submit"), std::optional<bool>(false)) << "importing";
  EXPECT_EQ(enabled("ext-feeds-refresh"), std::optional<bool>(false));

  show([](app::UiSnapshot& s) { s.import_busy = false; });
  click("ext-import-submit");
  // The expected message is the byte 15 followed by the address bytes. The spaces typed around the
  // address are missing, so it is trimmed before sending.
  std::vector<uint8_t> expected{15};
  for (char c : std::string_view("https://feeds.example/a.json")) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{expected}));
  const brix::Entity<brix_kit::InputState> input = *read().feed_url_input;
  // Submitting empties the field, which in turn disables the button again.
  EXPECT_EQ(test.borrow()->read_entity(input).value(), "");
  EXPECT_EQ(enabled("ext-import-submit"), std::optional<bool>(false));

  click("ext-feeds-refresh");
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{0}}));
}

TEST_F(FeedsPageTest, AnErrorHidesTheResult) {
  // Both texts are set at once, and the error takes precedence. Clearing only the error below
  // brings the notice back without setting it again, so the notice was hidden, not discarded.
  show([](app::UiSnapshot& s) {
    s.import_error = feed_text("Enter a valid http:// or https:// feed URL.");
    s.import_notice = feed_text("Imported bundle: X (2 channels)");
  });
  std::vector<std::string> all = page_texts();
  EXPECT_TRUE(has(all, "Enter a valid http:// or https:// feed URL."));
  EXPECT_FALSE(has(all, "Imported bundle: X (2 channels)"));
  show([](app::UiSnapshot& s) { s.import_error = {}; });
  all = page_texts();
  EXPECT_TRUE(has(all, "Imported bundle: X (2 channels)"));
}

}  // namespace
}  // namespace kivora::ui::settings

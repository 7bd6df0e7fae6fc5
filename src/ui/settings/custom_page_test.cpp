/*
 * Tests the Custom page by building it inside a real settings window on the test platform and
 * walking the element tree. A test first puts an account and a snapshot into the store with
 * show(), then build() reads the snapshot back, builds the page and hands the tree to a callback
 * while the frame's elements are still alive. Clicks run inside that callback; the commands and
 * settings they cause are read afterwards through sent() and saved(). Cards draw their texts only
 * when rendered, so the last tests render them directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/context.h"
#include "framework/platform/test_platform_window.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/stateless_view.h"
#include "kit/root/root.h"
#include "kit/select/select_state.h"
#include "kit/theme/rgb.h"
#include "src/app/ui_snapshot.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/settings/custom_page_cards.h"
#include "src/ui/settings/custom_test_support.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/settings/settings_window_test_support.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::settings {
namespace {

using components::testing::as_div;
using components::testing::find_div;
using components::testing::texts;
using testing::clickable;
using testing::source_choice;

// Must match the page's intro word for word, as the signed-out test compares the whole text.
const char* const kIntro =
    "Pick an AI artist, aspect ratio, resolution, and news sources. Wallpapers are drawn on demand; 1K/2K costs 1 pt, "
    "4K costs 3 pts, and free public overlaps cost 0 pts.";

// A signed-in account with the given number of slots. One subscription counts as active whatever
// the number, so member(0) has 1 active of 0 and shows that the cards go by the maximum.
app::AccountView member(uint32_t slots) {
  app::AccountView account;
  account.signed_in = true;
  account.points_total = 120;
  account.points_monthly_remaining = 80;
  account.points_monthly_quota = 100;
  account.points_bonus = 40;
  account.custom_subs_active = 1;
  account.custom_subs_max = slots;
  account.points_reset_on = brix::SharedString("2027-01-01");
  return account;
}

// A snapshot with two artists, two ratios, two resolutions and the given number of news sources.
// It has no subscriptions and nothing selected, so tests add just what they are about.
app::UiSnapshot catalogue(size_t sources) {
  app::UiSnapshot snapshot;
  snapshot.custom_designer_labels = {brix::SharedString("Ada"), brix::SharedString("Grace")};
  snapshot.custom_aspect_labels = {brix::SharedString("16:9"), brix::SharedString("9:16")};
  snapshot.custom_resolution_labels = {brix::SharedString("2K (1 pt)"), brix::SharedString("4K (3 pt)")};
  // The second artist, "Grace", is preselected, so a picker that ignored the index and stayed on
  // the first entry would fail the tests.
  snapshot.custom_designer_index = 1;
  // Ids start at 1, not 0: five sources get the ids 1 to 5, and the chips can be found by them.
  for (size_t i = 0; i < sources; ++i)
    snapshot.custom_sources.push_back(source_choice(static_cast<int64_t>(i + 1), "Source"));
  return snapshot;
}

// The page built inside the settings window's view, on the test platform.
class CustomPageTest : public testing::SettingsViewTest {
 protected:
  CustomPageTest() : SettingsViewTest(SettingsPage::Custom) {}
  void SetUp() override {
    SettingsViewTest::SetUp();
    // Lets the work started by opening the window settle, then takes what was sent so far, so that
    // a test compares only the commands it caused itself.
    test.run_until_parked();
    (void)sent();
  }

  // Replaces the account and the snapshot together. It builds nothing itself: the pickers and the
  // page take up the new data at the next build().
  void show(const app::AccountView& account, const app::UiSnapshot& snapshot) {
    brix::AppMut app = test.borrow();
    brix::Entity<state::UiStore> store = state::UiStoreHandle::lookup(*app)->store;
    app->update_entity(store, [&](state::UiStore& s, brix::Context<state::UiStore>&) {
      s.account = account;
      s.snapshot = snapshot;
    });
  }

  // Builds the page at 900 px with 28 px padding and hands it to `inspect` in the frame.
  void build(const std::function<void(const brix::AnyElement&, SettingsView&, brix::Window&, brix::App&)>& inspect) {
    // The window is found as the first one the app lists, so the fixture relies on the settings
    // window being that one.
    brix::AppMut app = test.borrow();
    const brix::WindowId id = *app->window_ids().begin();
    ASSERT_TRUE(app->update_window(id, [&](brix::AnyView root, brix::Window& window, brix::App& a) {
      // The window's root is the kit's Root, which wraps the settings view; both downcasts are
      // dereferenced unchecked, so another kind of root would break the fixture here.
      brix::Entity<SettingsView> view =
          *a.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<SettingsView>();
      // A copy, not a reference into the store, so the page's data stays put while the view is
      // being updated.
      const app::UiSnapshot snapshot = a.read_entity(a.read_entity(view).store).snapshot;
      const ThemeColors colors = components::testing::dark_or_light(0);
      a.update_entity(view, [&](SettingsView& v, brix::Context<SettingsView>& cx) {
        // Elements built from here on belong to the app's element arena, which is cleared right
        // after `inspect` returns. A callback must copy out what it needs, as artist_picker()
        // does, and not keep pointers to elements.
        brix::ElementArenaScope arena(a.element_arena());
        // At 900 px with 28 px padding the cards are 900 - 56 - 28 = 816 px wide inside. That
        // gives pickers of 334 and 207 px and, from (816 + 6) / 206 = 3.99 rounded down, three
        // source columns.
        const PageContext page{v, snapshot, 900, 28, colors, window, cx};
        brix::AnyElement built = custom_page(page);
        inspect(built, v, window, a);
        a.element_arena().clear();
      });
    }));
  }

  // The labels and selected position the artist picker holds.
  std::pair<std::vector<std::string>, std::optional<size_t>> artist_picker() {
    std::pair<std::vector<std::string>, std::optional<size_t>> seen;
    // The page is built first because building it is what brings the picker up to date with the
    // store; the picker's state is read after that, in the same frame.
    build([&](const brix::AnyElement&, SettingsView& v, brix::Window&, brix::App& app) {
      const auto& select = app.read_entity(*v.custom_artist_select);
      for (const ChoiceItem& item : select.items()) seen.first.emplace_back(item.label.view());
      seen.second = select.selected_index();
    });
    return seen;
  }
};

// The scrolling column: the page's second child holds the scroll area around it.
brix::Div* column_of(const brix::AnyElement& page, const char* id) { return find_div(page, id); }

TEST_F(CustomPageTest, SignedOutTheColumnHoldsTheIntroAndTheSignInCardOnly) {
  // The catalogue is full although the account is empty, which shows that the missing sign-in
  // alone hides the form.
  show({}, catalogue(3));
  build([&](const brix::AnyElement& built, SettingsView&, brix::Window&, brix::App&) {
    // A signed-out page has no refresh button, and its scroll area goes by another id than the
    // signed-in one.
    EXPECT_EQ(find_div(built, "custom-refresh-cat"), nullptr);
    EXPECT_EQ(find_div(built, "custom-page-scroll"), nullptr);
    brix::Div* column = column_of(built, "custom-page-scroll-out");
    // Inside a callback ASSERT_NE leaves just the callback, which is enough to protect the uses of
    // the pointer below it; the test body then goes on.
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->children().size(), 2u);
    EXPECT_EQ(texts(column->children()[0]), std::vector<std::string>{kIntro});
    // The column has two children, yet the sign-in card adds no text here: a card yields its texts
    // once rendered, and this tree is only built.
    EXPECT_EQ(texts(built), (std::vector<std::string>{"Custom subscriptions", kIntro}));
  });
  EXPECT_TRUE(artist_picker().first.empty()) << "no picker is touched";
}

// Signed in with slots: the points, the switch, the form with its grid and footer, the list.
TEST_F(CustomPageTest, SignedInWithSlotsTheFormShowsTheCatalogue) {
  show(member(3), catalogue(5));
  build([&](const brix::AnyElement& built, SettingsView&, brix::Window&, brix::App&) {
    brix::Div* column = column_of(built, "custom-page-scroll");
    ASSERT_NE(column, nullptr);
    // Intro, points card, custom-only card, the form, the list.
    ASSERT_EQ(column->children().size(), 5u);
    EXPECT_TRUE(clickable(find_div(built, "custom-refresh-cat")));
    EXPECT_EQ(find_div(built, "custom-busy-spinner"), nullptr);
    // Index 3 is the form and index 4 the list, by the order of the five children.
    const std::vector<std::string> form = texts(column->children()[3]);
    // The selects draw their own element; what they hold is read from their state below.
    EXPECT_EQ(form,
              (std::vector<std::string>{"Add custom subscriptions", "AI Artist", "Aspect ratio", "Resolution",
                                        "News sources (multi-select)", "Source", "Source", "Source", "Source", "Source",
                                        "0 selected (0 free) · est. ~0 pts/day", "Subscribe selected"}));
    // Five sources in three columns: rows of three and two, the second filled up.
    brix::Div* sources = as_div(as_div(as_div(column->children()[3])->children()[1])->children()[1]);
    // The grid is the second child of the sources block, after its heading.
    brix::Div* grid = as_div(sources->children()[1]);
    ASSERT_EQ(grid->children().size(), 2u);
    EXPECT_EQ(as_div(grid->children()[0])->children().size(), 3u);
    // Sources 4 and 5 fill two cells and an empty filler the third, so chips in the last row keep
    // the column width of the row above.
    EXPECT_EQ(as_div(grid->children()[1])->children().size(), 3u);
    EXPECT_EQ(find_div(grid->children()[1], brix::ElementId::named_integer("custom-src-choice", 5)) != nullptr, true);
    // The pickers: 334 and 207 px, the resolution taking the rest.
    brix::Div* pickers = as_div(as_div(as_div(column->children()[3])->children()[1])->children()[0]);
    // Fixed widths from the page layout: the cards' 816 px less 20 leave 796, and 0.42 and 0.26 of
    // that round to 334 and 207.
    EXPECT_EQ(as_div(pickers->children()[0])->style().size.width, brix::Length::pixels(334));
    EXPECT_EQ(as_div(pickers->children()[1])->style().size.width, brix::Length::pixels(207));
    EXPECT_EQ(as_div(pickers->children()[2])->style().flex_grow, std::optional<float>(1));
    EXPECT_FALSE(clickable(find_div(built, "custom-submit-batch"))) << "nothing selected";
    // The snapshot has no subscriptions, so the heading is the one text found in the list.
    EXPECT_EQ(texts(column->children()[4]), std::vector<std::string>{"My custom subscriptions"});
  });
  EXPECT_EQ(artist_picker(), (std::pair<std::vector<std::string>, std::optional<size_t>>{{"Ada", "Grace"}, 1}));
}

// Without slots, without artists or with the catalogue off there is no form; the rest stays.
TEST_F(CustomPageTest, TheFormNeedsSlotsArtistsAndAnEnabledCatalogue) {
  // Each case breaks one of the three conditions and keeps the other two, so a failure names the
  // condition that no longer counts.
  struct Case {
    const char* name;
    uint32_t slots;
    bool artists, available;
  };
  for (const Case& c :
       {Case{"no slots", 0, true, true}, Case{"no artists", 3, false, true}, Case{"catalogue off", 3, true, false}}) {
    SCOPED_TRACE(c.name);
    app::UiSnapshot snapshot = catalogue(2);
    if (!c.artists) snapshot.custom_designer_labels.clear();
    snapshot.custom_available = c.available;
    show(member(c.slots), snapshot);
    build([&](const brix::AnyElement& built, SettingsView&, brix::Window&, brix::App&) {
      brix::Div* column = column_of(built, "custom-page-scroll");
      ASSERT_NE(column, nullptr);
      // Intro, points card, switch and list: the five children of the full page less the form.
      EXPECT_EQ(column->children().size(), 4u);
      EXPECT_EQ(find_div(built, "custom-submit-batch"), nullptr);
    });
  }
}

// Busy: the spinner shows and both buttons are disabled, even with sources selected.
TEST_F(CustomPageTest, BusyShowsTheSpinnerAndDisablesBothButtons) {
  app::UiSnapshot snapshot = catalogue(2);
  // Set directly on the snapshot. Without a selection the submit button would be off anyway and
  // the busy case would prove nothing about it.
  snapshot.custom_selected_count = 2;
  snapshot.custom_free_count = 1;
  // The cost comes as finished text; the page just puts "~" before it.
  snapshot.custom_cost_label = brix::SharedString("3.4");
  // The idle round comes first to show that both buttons do work with this data, so busy is what
  // turns them off in the second.
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy);
    snapshot.custom_busy = busy;
    show(member(3), snapshot);
    build([&](const brix::AnyElement& built, SettingsView&, brix::Window&, brix::App&) {
      // The header's actions: the spinner only while busy, then "Refresh now".
      brix::Div* actions = as_div(as_div(as_div(built)->children()[0])->children()[1]);
      EXPECT_EQ(actions->children().size(), busy ? 2u : 1u);
      EXPECT_EQ(clickable(find_div(built, "custom-refresh-cat")), !busy);
      EXPECT_EQ(clickable(find_div(built, "custom-submit-batch")), !busy);
      const std::vector<std::string> all = texts(built);
      EXPECT_NE(std::find(all.begin(), all.end(), "2 selected (1 free) · est. ~3.4 pts/day"), all.end());
    });
  }
}

// The message of a failed request shows as it came, in a box of its own after the switch.
TEST_F(CustomPageTest, AFailedRequestsMessageShowsUnchanged) {
  // With neither slots nor sources there is no form, so the message is what takes index 3, between
  // the switch and the list.
  app::UiSnapshot snapshot = catalogue(0);
  snapshot.custom_message = brix::SharedString("not signed in");
  show(member(0), snapshot);
  build([&](const brix::AnyElement& built, SettingsView&, brix::Window&, brix::App&) {
    brix::Div* column = column_of(built, "custom-page-scroll");
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->children().size(), 5u);
    EXPECT_EQ(texts(column->children()[3]), std::vector<std::string>{"not signed in"});
    EXPECT_EQ(as_div(column->children()[3])->style().border_color, brix_kit::rgb(0xEF4444, 0.4f));
  });
}

// The list: one row per subscription, each with its buttons.
TEST_F(CustomPageTest, EachSubscriptionHasItsRow) {
  app::UiSnapshot snapshot = catalogue(0);
  for (int64_t id : {11, 12}) {
    app::CustomSubscriptionRow row;
    row.id = id;
    // Row 11 is on and row 12 off, which is what the last two expectations tell apart.
    row.enabled = id == 11;
    row.title = brix::SharedString("T");
    snapshot.custom_subscriptions.push_back(row);
  }
  show(member(3), snapshot);
  build([&](const brix::AnyElement& built, SettingsView&, brix::Window&, brix::App&) {
    EXPECT_NE(find_div(built, brix::ElementId::named_integer("custom-sub-pause", 11)), nullptr);
    EXPECT_NE(find_div(built, brix::ElementId::named_integer("custom-sub-del", 12)), nullptr);
    // The "custom-sub-pc" button belongs to enabled rows: row 11 has it, the disabled row 12 does
    // not.
    EXPECT_NE(find_div(built, brix::ElementId::named_integer("custom-sub-pc", 11)), nullptr);
    EXPECT_EQ(find_div(built, brix::ElementId::named_integer("custom-sub-pc", 12)), nullptr);
  });
}

// "Refresh now" reloads the catalogue and the list (11), "Subscribe selected" orders (12).
TEST_F(CustomPageTest, TheHeaderAndFooterButtonsSendTheirCommands) {
  app::UiSnapshot snapshot = catalogue(1);
  // One selected source is needed to make "Subscribe selected" clickable.
  snapshot.custom_selected_count = 1;
  show(member(3), snapshot);
  build([&](const brix::AnyElement& built, SettingsView&, brix::Window& w, brix::App& app) {
    testing::click(find_div(built, "custom-refresh-cat"), w, app);
    testing::click(find_div(built, "custom-submit-batch"), w, app);
  });
  // Read after build() has returned; the order of the commands follows the order of the clicks.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{11}, {12}}));
}

// The pickers follow the view data; the same data again leaves them untouched.
TEST_F(CustomPageTest, ThePickersFollowTheViewDataAndIgnoreRepeats) {
  // No sources are needed here: the pickers take their entries from the label lists, which
  // catalogue() fills either way.
  show(member(3), catalogue(0));
  EXPECT_EQ(artist_picker().second, std::optional<size_t>(1));
  app::UiSnapshot other = catalogue(0);
  // The labels stay the same and just the index moves from 1 to 0, so the selection must follow
  // even when the entries do not change.
  other.custom_designer_index = 0;
  show(member(3), other);
  EXPECT_EQ(artist_picker(), (std::pair<std::vector<std::string>, std::optional<size_t>>{{"Ada", "Grace"}, 0}));
  // Now the entries change while the index stays 0, the counterpart of the step before.
  other.custom_designer_labels = {brix::SharedString("Linus")};
  show(member(3), other);
  EXPECT_EQ(artist_picker(), (std::pair<std::vector<std::string>, std::optional<size_t>>{{"Linus"}, 0}));
}

// The cards' texts, built alone.
TEST_F(CustomPageTest, TheCardsSayWhatTheAccountHas) {
  struct Case {
    const char* name;
    app::AccountView account;
    std::vector<std::string> points;
    std::string empty;
  };
  // Has 1 active subscription but a maximum of 0, so a card that looked at the active count would
  // wrongly show "1/0".
  app::AccountView no_reset = member(0);
  no_reset.points_reset_on = brix::SharedString("");
  const Case cases[] = {
      {"slots",
       member(3),
       {"120 pts available · 1/3 active slots", "Monthly: 80 / 100 (resets 2027-01-01) · Bonus: 40"},
       "Select an artist, ratio, resolution, and news sources above to start."},
      {"no slots, no reset date",
       no_reset,
       {"120 pts available", "Monthly: 80 / 100 · Bonus: 40"},
       "Upgrade your membership to unlock custom subscription slots."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build([&](const brix::AnyElement&, SettingsView&, brix::Window& w, brix::App& app) {
      // Language 0 gives the English texts as written in the code. build() serves here just for
      // its window and app; the page it makes is not looked at.
      EXPECT_EQ(texts(custom_points_card(c.account, 0).render(w, app)), c.points);
      EXPECT_EQ(texts(custom_empty_card(c.account, 0).render(w, app)),
                (std::vector<std::string>{"No custom subscriptions yet", c.empty}));
    });
  }
}

// The sign-in card's button shows the Profile page; the switch turns custom-only on.
TEST_F(CustomPageTest, SignInShowsTheProfilePageAndTheSwitchSetsCustomOnly) {
  show({}, catalogue(0));
  {
    // The inner block ends this borrow of the app before the saved settings and commands are read
    // below.
    brix::AppMut app = test.borrow();
    const brix::WindowId id = *app->window_ids().begin();
    // Goes to the window directly instead of through build(), which runs its callback inside an
    // update of the view; here the click handler has to update that view itself.
    ASSERT_TRUE(app->update_window(id, [&](brix::AnyView root, brix::Window& w, brix::App& a) {
      brix::Entity<SettingsView> view =
          *a.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<SettingsView>();
      brix::ElementArenaScope arena(a.element_arena());
      // The card gets a weak handle, while the local `view` keeps the view alive for the click.
      brix::AnyElement card = custom_sign_in_card(0, view.downgrade()).render(w, a);
      EXPECT_EQ(texts(card),
                (std::vector<std::string>{"Sign in to configure custom subscriptions",
                                          "Custom subscriptions sync across web, Windows, and macOS.", "Sign in"}));
      brix::Div* button = find_div(card, "custom-goto-signin");
      ASSERT_TRUE(clickable(button));
      testing::click(button, w, a);
      // The page has changed by the time the click returns; no further turn of the event loop is
      // needed.
      EXPECT_EQ(a.read_entity(view).page, SettingsPage::Profile);

      // Built as off, so the click passes true to the setter, which is the value expected in the
      // saved settings.
      brix::AnyElement toggle = custom_only_card(false, 0, shared).render(w, a);
      testing::click(find_div(toggle, "sw-custom-only"), w, a);
      a.element_arena().clear();
    }));
  }
  EXPECT_EQ(saved("custom_only_mode"), "true");
  // The two clicks together send this one command.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
}

}  // namespace
}  // namespace kivora::ui::settings

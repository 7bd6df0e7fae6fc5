// The General page's controls in a settings window on the test platform, over real
// config.json: the pickers handed their items without churn, and the number inputs' step and
// commit handlers storing what they show.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/app/context.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "kit/input/input_state.h"
#include "kit/root/root.h"
#include "kit/select/select_state.h"
#include "src/app/ui_snapshot.h"
#include "src/ui/settings/general_pickers.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::settings {
namespace {

using brix_kit::InputEvent;
using brix_kit::InputState;
using Labels = std::vector<brix::SharedString>;

// The language names are compared once, as language_labels takes no language, while the other
// lists are checked per language.
TEST(GeneralPickersTest, ItemsFollowThePageLanguageButTheLanguagesKeepTheirOwnScripts) {
  EXPECT_EQ(language_labels(), (Labels{"English", "简体中文", "日本語"}));
  EXPECT_EQ(strategy_labels(0), (Labels{"Least shown first", "Newest to oldest", "Random"}));
  EXPECT_EQ(source_memory_labels(0), (Labels{"Keep across designers", "Remember per designer"}));
  EXPECT_EQ(hotspot_mode_labels(0), (Labels{"Always on wallpaper", "When news popup opens"}));
  EXPECT_EQ(strategy_labels(2)[0], brix::SharedString("表示回数の少ない順"));
  EXPECT_EQ(strategy_labels(1)[0], brix::SharedString("最少显示优先"));
  // The choices are selected by position, so a list must have the same length in each language; a
  // shorter one would leave a position without a label.
  for (uint8_t language : {0, 1, 2}) {
    EXPECT_EQ(strategy_labels(language).size(), 3u);
    EXPECT_EQ(source_memory_labels(language).size(), 2u);
    EXPECT_EQ(hotspot_mode_labels(language).size(), 2u);
  }
  // 3 and 255 stand for values past the known languages: they must land on the last label,
  // position 2, and not outside the list.
  const std::pair<uint8_t, size_t> positions[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {255, 2}};
  for (auto [language, position] : positions) EXPECT_EQ(language_position(language), position) << int(language);
}

// Gives each test a real settings window opened on the General page, with `view` as a handle to
// the SettingsView inside it. The helpers reach the view and its inputs through the app, and let
// the app settle where a test depends on what follows from an event.
class GeneralPageTest : public state::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    start();
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
    // The store has to exist before the window is opened, because the window's id is read back
    // from the store's settings_window a few lines below.
    state::create_ui_store(*test.borrow(), shared);
    open_settings_window(shared, SettingsPage::General, {}, *test.borrow());
    test.run_until_parked();
    brix::AppMut app = test.borrow();
    window = app->read_entity(state::UiStoreHandle::lookup(*app)->store).settings_window->id;
    (void)app->update_window(window, [&](brix::AnyView root, brix::Window&, brix::App& a) {
      // The window's root is the kit's Root element, so the settings view is found one level down,
      // as the view that Root holds.
      view = a.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<SettingsView>();
    });
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the test's own handle to the view is dropped, then the window is
    // removed and the app settles, and only then is the base fixture taken down.
    view.reset();
    (void)test.borrow()->update_window(window, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
    test.run_until_parked();
    StoreTest::TearDown();
  }

  // Runs `f(view, window, cx)` inside an update of the view in its window, as a render does.
  template <class F>
  void in_view(F&& f) {
    (void)test.borrow()->update_window(window, [&](brix::AnyView, brix::Window& w, brix::App& a) {
      // Updating the view inside the window's update gives `f` the view, the window and the view's
      // context together, which sync_general_pickers and submit_feed_url need.
      a.update_entity(*view, [&](SettingsView& v, brix::Context<SettingsView>& cx) { f(v, w, cx); });
    });
  }

  // Starts counting an entity's notifications. The callback adds to the caller's variable long
  // after this has returned, so that variable must stay alive while the app runs, and the
  // subscription is stored in `keep`. The returned value is just the count at the start.
  template <class T>
  size_t notifications(const brix::Entity<T>& entity, std::vector<brix::Subscription>& keep, size_t& count) {
    keep.push_back(test.borrow()->observe(entity, [&count](brix::Entity<T>, brix::App&) { ++count; }));
    return count;
  }

  // The user's event on the input, as the kit's element reports it.
  void input_event(const brix::Entity<InputState>& input, InputEvent event) {
    test.borrow()->update_entity(input,
                                 [&](InputState&, brix::Context<InputState>& cx) { cx.emit(InputEvent(event)); });
    // Lets the handlers of the event finish, so that a test can check their results right after
    // this call.
    test.run_until_parked();
  }
  // Replaces the text without committing it; a test commits with a separate input_event, so it can
  // look at the two steps apart.
  void type(const brix::Entity<InputState>& input, const std::string& text) {
    (void)test.borrow()->update_window(window, [&](brix::AnyView, brix::Window& w, brix::App& a) {
      a.update_entity(input, [&](InputState& s, brix::Context<InputState>& cx) { s.set_value(text, w, cx); });
    });
  }
  std::string text(const brix::Entity<InputState>& input) { return test.borrow()->read_entity(input).text(); }
  const SettingsView& settings() { return test.borrow()->read_entity(*view); }

  brix::testing::TestApp test;
  brix::WindowId window{};
  std::optional<brix::Entity<SettingsView>> view;
};

TEST_F(GeneralPageTest, PickersAreUpdatedOnlyWhenTheirLabelsOrSelectionChange) {
  const ChoiceSelect language = *settings().language_select;
  const ChoiceSelect strategy = *settings().strategy_select;
  app::UiSnapshot snapshot;
  // The last of the three orders, so a selection that is applied can be told from one left at the
  // first label.
  snapshot.strategy = 2;
  in_view([&](SettingsView& v, brix::Window& w, brix::Context<SettingsView>& cx) {
    sync_general_pickers(v, snapshot, w, cx);
  });
  test.run_until_parked();
  EXPECT_EQ(test.borrow()->read_entity(strategy).selected_index(), std::optional<size_t>(2));
  EXPECT_EQ(test.borrow()->read_entity(strategy).items().size(), 3u);

  // Observing starts only now, after the first sync has settled, so the notifications that sync
  // caused are not counted. The second sync gets the same snapshot and must leave both counts at
  // 0.
  std::vector<brix::Subscription> keep;
  size_t language_count = 0, strategy_count = 0;
  notifications(language, keep, language_count);
  notifications(strategy, keep, strategy_count);
  in_view([&](SettingsView& v, brix::Window& w, brix::Context<SettingsView>& cx) {
    sync_general_pickers(v, snapshot, w, cx);
  });
  test.run_until_parked();
  EXPECT_EQ(language_count, 0u) << "a steady page leaves the pickers alone";
  EXPECT_EQ(strategy_count, 0u);

  // Japanese: the order's labels are translated anew, the languages' are not.
  snapshot.language = 2;
  in_view([&](SettingsView& v, brix::Window& w, brix::Context<SettingsView>& cx) {
    sync_general_pickers(v, snapshot, w, cx);
  });
  test.run_until_parked();
  // Only "more than none" is asked for, since new labels and a selection applied again may each
  // notify.
  EXPECT_GT(strategy_count, 0u);
  EXPECT_EQ(test.borrow()->read_entity(strategy).items()[2].label, brix::SharedString("ランダム"));
  EXPECT_EQ(test.borrow()->read_entity(strategy).selected_index(), std::optional<size_t>(2));
  // The language picker's count is not checked here: its labels stay the same, but its selection
  // has to follow the snapshot to position 2.
  EXPECT_EQ(test.borrow()->read_entity(language).items()[2].label, brix::SharedString("日本語"));
  EXPECT_EQ(test.borrow()->read_entity(language).selected_index(), std::optional<size_t>(2));
}

TEST_F(GeneralPageTest, ASelectionPastTheLabelsSetsNoneButNewLabelsStillArrive) {
  const ChoiceSelect select = *settings().preset_select;
  const Labels first{"Home", "Work"};
  const Labels second{"Home", "Work", "Travel"};
  // `has` tells whether a selection is asked for at all; with false, `index` has no effect.
  auto sync = [&](const Labels& labels, bool has, size_t index) {
    in_view([&](SettingsView& v, brix::Window& w, brix::Context<SettingsView>& cx) {
      SettingsView::sync_picker(*v.preset_select, v.preset_select_sync, labels, has, index, w, cx);
    });
    test.run_until_parked();
  };
  // Two labels have positions 0 and 1, so 2 is one past the end. The labels must be taken over all
  // the same, with nothing selected and nothing remembered as selected.
  sync(first, true, 2);
  EXPECT_EQ(test.borrow()->read_entity(select).items().size(), 2u);
  EXPECT_EQ(test.borrow()->read_entity(select).selected_index(), std::nullopt);
  EXPECT_EQ(settings().preset_select_sync.selected, std::nullopt);
  sync(first, true, 1);
  EXPECT_EQ(test.borrow()->read_entity(select).selected_index(), std::optional<size_t>(1));
  // No selection asked for: the kit keeps the user's.
  sync(first, false, 0);
  EXPECT_EQ(test.borrow()->read_entity(select).selected_index(), std::optional<size_t>(1));
  // Position 3 is again one past the end, now of three labels, which shows that a bad position
  // does not hold back a changed list.
  sync(second, true, 3);
  EXPECT_EQ(test.borrow()->read_entity(select).items().size(), 3u);
  EXPECT_EQ(settings().preset_select_sync.keys, second);
}

// Runs each case through the same path: text is typed, an event commits or steps it, and the
// clamped number must appear in the input, in the saved configuration and in one message.
TEST_F(GeneralPageTest, NumberInputsCommitOnEnterOrBlurAndStepWithinTheirLimits) {
  struct Case {
    const char* name;
    std::optional<brix::Entity<InputState>> SettingsView::*input;
    const char* key;
    const char* typed;
    InputEvent event;
    const char* shown;
    uint8_t kind;  // of the configuration change the coordinator is told of
  };
  using brix_kit::StepDirection;
  namespace ev = brix_kit::input_event;
  // The ends of the ranges tell right from wrong results. "1e3" taken as 1000 would be cut to 30,
  // so 3 shows it is not read that way. A step up from 2147483647 that wrapped round would turn
  // negative and give 1, not 16; a step down from -2147483648 that wrapped would give 30, not 3.
  const Case cases[] = {
      {"letters", &SettingsView::refresh_minutes_input, "refresh_minutes", "abc", ev::PressEnter{}, "1", 1},
      {"too many", &SettingsView::concurrency_input, "concurrency", "100", ev::Blur{}, "16", 3},
      {"blanks and a plus", &SettingsView::rotate_minutes_input, "rotate_minutes", " +7 ", ev::PressEnter{true}, "7",
       1},
      {"negative", &SettingsView::news_hours_input, "news_hours", "-5", ev::PressEnter{}, "8", 2},
      {"exponent", &SettingsView::hotspot_seconds_input, "hotspot_seconds", "1e3", ev::Blur{}, "3", 2},
      {"up near the end", &SettingsView::refresh_minutes_input, "refresh_minutes", "58",
       ev::Step{StepDirection::increase}, "60", 1},
      {"up from empty", &SettingsView::refresh_minutes_input, "refresh_minutes", "", ev::Step{StepDirection::increase},
       "6", 1},
      {"down from empty", &SettingsView::news_hours_input, "news_hours", "", ev::Step{StepDirection::decrease}, "8", 2},
      {"up at the end of 32 bits", &SettingsView::concurrency_input, "concurrency", "2147483647",
       ev::Step{StepDirection::increase}, "16", 3},
      {"down at the start of 32 bits", &SettingsView::hotspot_seconds_input, "hotspot_seconds", "-2147483648",
       ev::Step{StepDirection::decrease}, "3", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const brix::Entity<InputState> input = *(settings().*c.input);
    type(input, c.typed);
    // Takes out the messages gathered so far, so that the check at the end of the loop sees just
    // those of this case's event.
    sent();
    input_event(input, c.event);
    EXPECT_EQ(text(input), c.shown);
    EXPECT_EQ(saved(c.key), c.shown);
    // Exactly one message is expected, even where the event both steps and stores the value.
    EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, c.kind}}));
  }

  // Typing and the focus coming store nothing.
  const brix::Entity<InputState> refresh = *settings().refresh_minutes_input;
  type(refresh, "42");
  input_event(refresh, brix_kit::input_event::Change{});
  input_event(refresh, brix_kit::input_event::Focus{});
  EXPECT_EQ(text(refresh), "42");
  // 6 is what the "up from empty" case stored, the last one in the table to change the refresh
  // interval; the 42 is shown but not committed.
  EXPECT_EQ(saved("refresh_minutes"), "6");
  EXPECT_TRUE(sent().empty());
}

TEST_F(GeneralPageTest, WithoutTheSharedContextAnInputStillShowsTheClampedValue) {
  // Only the view's pointer is dropped. The fixture keeps its own, so the configuration and the
  // messages can still be checked.
  in_view([](SettingsView& v, brix::Window&, brix::Context<SettingsView>&) { v.shared.reset(); });
  const brix::Entity<InputState> concurrency = *settings().concurrency_input;
  type(concurrency, "40");
  input_event(concurrency, brix_kit::input_event::PressEnter{});
  EXPECT_EQ(text(concurrency), "16");
  // Nothing has stored this key before in this test, so it must still be missing: the clamping to
  // 16 took place in the input alone.
  EXPECT_EQ(saved("concurrency"), "(absent)");
  EXPECT_TRUE(sent().empty());
}

TEST_F(GeneralPageTest, AFeedAddressIsSentOnceTypedAndTheInputEmpties) {
  const brix::Entity<InputState> address = *settings().feed_url_input;
  // Clears what opening the window may have sent, so that the next check speaks for the blank
  // address alone.
  sent();
  // An address of blanks counts as empty: nothing is sent, and the text is left as it was typed.
  type(address, "   ");
  input_event(address, brix_kit::input_event::PressEnter{});
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(text(address), "   ");
  // The "Import" button does what Enter does.
  type(address, " https://example.com/feed.json ");
  in_view([](SettingsView& v, brix::Window& w, brix::Context<SettingsView>& cx) { v.submit_feed_url(w, cx); });
  test.run_until_parked();
  const std::string expected = "https://example.com/feed.json";
  // The message is the byte 15 followed by the address itself, with the blanks around it gone and
  // no length or end mark.
  std::vector<uint8_t> bytes{15};
  bytes.insert(bytes.end(), expected.begin(), expected.end());
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{bytes}));
  EXPECT_EQ(text(address), "");
  // The same address entered again is sent again, this time by Enter, so neither way of submitting
  // filters out repeats.
  type(address, expected);
  input_event(address, brix_kit::input_event::PressEnter{});
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{bytes}));
  EXPECT_EQ(text(address), "");
}

// The sum behind the number is 3 + 3 + 4 + 5 × 2 = 20, plus 1 for the store. A control that gains
// or loses a subscription has to be counted here as well.
TEST_F(GeneralPageTest, TheViewSubscribesToTheStoreAndTwentyControls) {
  // The store's observation, then preset, preset name, feed address, three custom pickers,
  // four General pickers and a step and a commit for each of the five number inputs.
  EXPECT_EQ(settings().subscriptions.size(), 1u + 20u);
}

}  // namespace
}  // namespace kivora::ui::settings

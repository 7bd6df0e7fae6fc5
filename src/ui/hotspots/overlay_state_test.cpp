/*
 * Drives the overlay state through its public functions and reads back the fields and marks. Most
 * tests begin with settled, which installs a state, gives it a first record and clears the marks,
 * so that any mark seen later comes from the change under test. Times are passed in as offsets
 * from t0 wherever a timer matters, so nothing waits on the real clock. The state is thread-local
 * and outlives a test, which is why the fixture replaces it afterwards.
 */
#include "src/ui/hotspots/overlay_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kivora::hotspots {
namespace {

using Clock = HotspotOverlayState::Clock;
using namespace std::chrono_literals;

// Equal to a default time_point, so tests that check a stored time use an offset from it.
const Clock::time_point t0{};

// Two calls with the same arguments build equal records, so a test can alter one field and know
// that nothing else differs. The accents match the state's starting ones.
app::HotspotOverlayData wallpaper(const char* id, size_t hotspots) {
  app::HotspotOverlayData data;
  for (size_t i = 0; i < hotspots; ++i)
    data.hotspots.push_back({.x = int32_t(i * 100), .y = 500, .title = "title", .description = "text"});
  data.current_id = id;
  data.source_size = {{1920, 1080}};
  data.dark_accent = platform::Rgb{96, 205, 255};
  data.light_accent = platform::Rgb{0, 95, 184};
  return data;
}

// The state after a first record, with its marks taken by a drawn frame.
HotspotOverlayState& settled(app::HotspotOverlayData data) {
  // A fresh state each time; references returned by an earlier call dangle from here on.
  install_overlay_state(false, t0);
  take_overlay_data(std::move(data), t0);
  HotspotOverlayState& state = *overlay_state();
  state.needs_layout = state.needs_repaint = false;
  return state;
}

class HotspotOverlayStateTest : public ::testing::Test {
 protected:
  // Leaves a fresh state behind rather than none, so hover, window or group from one test cannot
  // leak into the next.
  void TearDown() override { install_overlay_state(false); }
};

TEST_F(HotspotOverlayStateTest, TheLaunchValuesAreTheStartingOnes) {
  // Dark and the 5 s offset both differ from the struct's defaults, which proves that the
  // arguments were stored.
  install_overlay_state(true, t0 + 5s);
  const HotspotOverlayState& state = *overlay_state();
  EXPECT_TRUE(state.cards.empty());
  EXPECT_EQ(state.current_id, std::nullopt);
  EXPECT_EQ(state.source_size, std::nullopt);
  EXPECT_EQ(state.hotspot_seconds, 10u);
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(state.mode, HotspotMode::Always);
  EXPECT_TRUE(state.dark);
  EXPECT_EQ(state.language, Language::English);
  EXPECT_EQ(state.dark_accent, (platform::Rgb{96, 205, 255}));
  EXPECT_EQ(state.light_accent, (platform::Rgb{0, 95, 184}));
  EXPECT_EQ(state.created, t0 + 5s);
  EXPECT_TRUE(state.needs_layout);
  EXPECT_TRUE(state.needs_repaint);
  EXPECT_FALSE(state.cards_visible()) << "no wallpaper yet";
}

TEST_F(HotspotOverlayStateTest, EachChangeMarksWhatItCanHaveMoved) {
  struct Case {
    const char* what;
    void (*change)(app::HotspotOverlayData&);
    bool layout;
    bool repaint;
  };
  // The two flags are the expected layout and repaint marks. Every row that expects a layout
  // expects a repaint too, because moved cards must be drawn again; the reverse does not hold, as
  // a new title of the same hotspot shows.
  const Case cases[] = {
      {"nothing", [](app::HotspotOverlayData&) {}, false, false},
      {"another wallpaper", [](app::HotspotOverlayData& d) { d.current_id = "b"; }, true, true},
      {"no wallpaper", [](app::HotspotOverlayData& d) { d.current_id.reset(); }, true, true},
      {"another image size",
       [](app::HotspotOverlayData& d) {
         d.source_size = {{3840, 2160}};
       },
       true, true},
      {"one hotspot more", [](app::HotspotOverlayData& d) { d.hotspots.push_back({}); }, true, true},
      {"another language", [](app::HotspotOverlayData& d) { d.language = Language::Japanese; }, true, true},
      {"a hotspot's new text", [](app::HotspotOverlayData& d) { d.hotspots[0].title = "new"; }, false, true},
      {"dark", [](app::HotspotOverlayData& d) { d.dark = true; }, false, true},
      {"hidden", [](app::HotspotOverlayData& d) { d.show_hotspots = false; }, false, true},
      {"news popup mode", [](app::HotspotOverlayData& d) { d.hotspot_mode = HotspotMode::NewsPopup; }, false, true},
      {"accent",
       [](app::HotspotOverlayData& d) {
         d.dark_accent = platform::Rgb{1, 2, 3};
       },
       false, true},
      {"the accents left out", [](app::HotspotOverlayData& d) { d.dark_accent.reset(); }, false, false},
      {"seconds", [](app::HotspotOverlayData& d) { d.hotspot_seconds = 20; }, false, false},
  };
  for (const Case& c : cases) {
    // Taken anew for each row, since settled replaces the state that the previous reference
    // pointed to.
    HotspotOverlayState& state = settled(wallpaper("a", 4));
    app::HotspotOverlayData next = wallpaper("a", 4);
    c.change(next);
    take_overlay_data(std::move(next), t0 + 1s);
    EXPECT_EQ(state.needs_layout, c.layout) << c.what;
    EXPECT_EQ(state.needs_repaint, c.repaint) << c.what;
  }
}

TEST_F(HotspotOverlayStateTest, SecondsAreClampedAndAChangeRestartsTheTimerOfShownCards) {
  HotspotOverlayState& state = settled(wallpaper("a", 4));
  // Covers both sides of the range 3 to 30 and one value inside it that must pass unchanged.
  for (auto [given, kept] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {2, 3}, {17, 17}, {31, 30}, {600, 30}}) {
    app::HotspotOverlayData data = wallpaper("a", 4);
    data.hotspot_seconds = given;
    take_overlay_data(std::move(data), t0);
    EXPECT_EQ(state.hotspot_seconds, kept) << given;
  }
  // Set back by hand so that the 7 s below can only come from the change from 30 to 12 seconds.
  state.group_since = t0;
  app::HotspotOverlayData shown = wallpaper("a", 4);
  shown.hotspot_seconds = 12;
  take_overlay_data(std::move(shown), t0 + 7s);
  EXPECT_EQ(state.group_since, t0 + 7s);

  app::HotspotOverlayData hidden = wallpaper("a", 4);
  hidden.show_hotspots = false;
  hidden.hotspot_seconds = 14;
  // The record hides the cards and changes the seconds at once. The hiding is applied first, so
  // the timer check already sees hidden cards and leaves group_since alone.
  take_overlay_data(std::move(hidden), t0 + 9s);
  EXPECT_EQ(state.group_since, t0 + 7s) << "hidden cards have no timer to restart";
}

TEST_F(HotspotOverlayStateTest, GroupsOfThreeTakeTurnsAndANewWallpaperStartsAtTheFirst) {
  HotspotOverlayState& state = settled(wallpaper("a", 7));
  EXPECT_EQ(state.group_count(), 3u);
  std::vector<std::pair<size_t, size_t>> seen;
  // Seven cards make groups of 3, 3 and 1; the fourth turn shows that the index wraps to the first
  // group.
  for (int turn = 0; turn < 4; ++turn) {
    seen.push_back(state.group_range());
    state.advance_group(t0 + std::chrono::seconds(turn + 1));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{0, 3}, {3, 6}, {6, 7}, {0, 3}}));
  EXPECT_TRUE(state.needs_repaint);

  // The loop ended on group 1, so this moves to group 2, which a list of two cards does not have.
  // The next record must therefore reset the index.
  state.advance_group(t0 + 10s);
  take_overlay_data(wallpaper("b", 2), t0 + 11s);
  EXPECT_EQ(state.group_range(), (std::pair<size_t, size_t>{0, 2}));
  EXPECT_EQ(state.group_since, t0 + 11s);
}

TEST_F(HotspotOverlayStateTest, CardsShowWhenShownWithHotspotsAndInPopupModeOnlyOverTheWidget) {
  HotspotOverlayState& state = settled(wallpaper("a", 2));
  EXPECT_TRUE(state.cards_visible());
  app::HotspotOverlayData popup = wallpaper("a", 2);
  popup.hotspot_mode = HotspotMode::NewsPopup;
  take_overlay_data(std::move(popup), t0);
  EXPECT_FALSE(state.cards_visible());
  // The hover alone brings the cards back: the mode is still the popup one and the wallpaper is
  // unchanged.
  set_widget_region(true, host::win::WindowHandle{7}, host::win::Rect{0, 1000, 400, 80},
                    host::win::Rect{0, 700, 400, 380});
  EXPECT_TRUE(state.cards_visible());

  // The widget is still hovered, so the empty list is what hides the cards.
  take_overlay_data(wallpaper("a", 0), t0);
  EXPECT_FALSE(state.cards_visible()) << "a wallpaper without hotspots";
  // Hotspots are back but the image size is not, which isolates the size condition.
  app::HotspotOverlayData unknown = wallpaper("a", 2);
  unknown.source_size.reset();
  take_overlay_data(std::move(unknown), t0);
  EXPECT_FALSE(state.cards_visible()) << "nowhere to place them before the wallpaper was applied";
}

TEST_F(HotspotOverlayStateTest, TheWidgetsRegionAccentAndDarkMarkOnlyWhatChanged) {
  HotspotOverlayState& state = settled(wallpaper("a", 2));
  const host::win::Rect bar{0, 1000, 400, 80};
  const host::win::Rect card{0, 700, 400, 380};

  // Hover and card equal their starting values, so the bar is the one change that can set a mark.
  set_widget_region(false, host::win::WindowHandle{7}, bar, std::nullopt);
  EXPECT_TRUE(state.needs_layout) << "the bar moved";
  EXPECT_FALSE(state.needs_repaint);
  state.needs_layout = false;

  // The bar is repeated unchanged, so no layout is due, while the hover and the card both ask for
  // a repaint.
  set_widget_region(true, std::nullopt, bar, card);
  EXPECT_EQ(state.widget_window, host::win::WindowHandle{7}) << "kept when a report has none";
  EXPECT_FALSE(state.needs_layout);
  EXPECT_TRUE(state.needs_repaint) << "hovered, and the card is up";
  state.needs_repaint = false;

  // Repeats the last region and the starting colours; with both marks cleared beforehand, any
  // needless mark would show.
  set_widget_region(true, std::nullopt, bar, card);
  set_accent({96, 205, 255}, {0, 95, 184});
  set_dark_mode(false);
  EXPECT_FALSE(state.needs_layout || state.needs_repaint) << "the same again";

  // Only the light accent differs, so this also shows that the second colour is compared when the
  // first is equal.
  set_accent({96, 205, 255}, {1, 1, 1});
  EXPECT_TRUE(state.needs_repaint);
  EXPECT_EQ(state.light_accent, (platform::Rgb{1, 1, 1}));
  state.needs_repaint = false;
  set_dark_mode(true);
  EXPECT_TRUE(state.needs_repaint);
  EXPECT_TRUE(state.dark);
}

// A new thread is needed because the fixture leaves a state on the test's own thread, while
// thread-local storage starts out empty on another one.
TEST_F(HotspotOverlayStateTest, WithoutAStateEverythingIsDropped) {
  // A thread whose launch never installed one: nothing to keep, nothing to crash on.
  std::thread other([] {
    take_overlay_data(wallpaper("a", 2));
    set_widget_region(true, host::win::WindowHandle{7}, std::nullopt, std::nullopt);
    set_accent({}, {});
    set_dark_mode(true);
    // The setters must not create a state on their own; only install_overlay_state does that.
    EXPECT_EQ(overlay_state(), nullptr);
  });
  other.join();
}

}  // namespace
}  // namespace kivora::hotspots

/*
 * Exercises the settings window on a test platform, from a request to open it through to its
 * close. Except for the check that nothing opens without a store, each test calls create_store()
 * first, then open(), and then reaches the view through the window handle the store remembers.
 * Requests, removals and ticks take effect in steps, so run_until_parked() stands between an
 * action and a check that depends on queued work. The helpers borrow the app briefly and give it
 * back, so that the next call can borrow it again.
 */
#include "src/ui/settings/settings_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/platform/test_platform_window.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "kit/root/root.h"
#include "kit/select/select_state.h"
#include "kit/testing/control_window.h"
#include "src/app/designer_view.h"
#include "src/ui/settings/preview_rotation.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/types/load_thumbnail.h"
#include "tools/demo_service/png.h"

namespace kivora::ui::settings {
namespace {

class SettingsWindowTest : public state::testing::StoreTest {
 protected:
  // The sprite atlas is set before any test opens a window, so that the windows opened later draw
  // into the recording one.
  void SetUp() override {
    StoreTest::SetUp();
    start();
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
  }
  void TearDown() override {
    // The ids are collected before the loop, which then does not walk a list that its own removals
    // change. The run afterwards finishes the work the removals queued while the base fixture is
    // still standing.
    const std::vector<brix::WindowId> ids = test.borrow()->window_ids();
    for (brix::WindowId id : ids)
      (void)test.borrow()->update_window(id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
    test.run_until_parked();
    StoreTest::TearDown();
  }

  void create_store() { state::create_ui_store(*test.borrow(), shared); }
  void open(std::optional<SettingsPage> page = std::nullopt) { open_settings_window(shared, page, {}, *test.borrow()); }
  // Needs create_store() first: the handle that lookup gives is dereferenced unchecked.
  std::optional<brix::AnyWindowHandle> remembered() {
    brix::AppMut app = test.borrow();
    return app->read_entity(state::UiStoreHandle::lookup(*app)->store).settings_window;
  }
  // Needs a remembered window that is still open, since both the handle and the found view are
  // dereferenced unchecked. The id is read first, so that the borrow inside remembered() has ended
  // before this one begins. The view sits inside the window's Root, hence the two downcasts.
  brix::Entity<SettingsView> view() {
    const brix::WindowId id = remembered()->id;
    brix::AppMut app = test.borrow();
    std::optional<brix::Entity<SettingsView>> found;
    (void)app->update_window(id, [&](brix::AnyView root, brix::Window&, brix::App& a) {
      found = a.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<SettingsView>();
    });
    return *found;
  }
  SettingsPage page() {
    // Fetched in a statement of its own, so that view() has given its borrow back before the read
    // takes another.
    const brix::Entity<SettingsView> settings = view();
    return test.borrow()->read_entity(settings).page;
  }
  const std::vector<std::shared_ptr<brix::TestWindowState>>& natives() { return test.platform->windows(); }
  size_t open_windows() { return test.borrow()->window_ids().size(); }

  brix::testing::TestApp test;
};

TEST_F(SettingsWindowTest, BeforeTheStoreExistsNothingOpens) {
  open();
  EXPECT_EQ(open_windows(), 0u);
}

TEST_F(SettingsWindowTest, ASecondRequestRaisesTheOneWindow) {
  create_store();
  open();
  ASSERT_EQ(open_windows(), 1u);
  ASSERT_TRUE(remembered());
  EXPECT_EQ(page(), SettingsPage::Designers);
  const brix::TestWindowState& native = *natives().back();
  EXPECT_EQ(native.titles.back(), "kivora settings");
  EXPECT_EQ(native.params.min_size, (brix::Size<brix::Pixels>{brix::Pixels(520), brix::Pixels(440)}));
  // Counted before the second request, because opening may already have activated the window; only
  // the difference of one belongs to the request.
  const size_t activations = native.activations;

  open();
  EXPECT_EQ(open_windows(), 1u);
  EXPECT_EQ(native.activations, activations + 1);
  EXPECT_EQ(page(), SettingsPage::Designers);

  // With a page, the open window shows it once the store has told the view; the later of two
  // quick requests wins.
  open(SettingsPage::General);
  // No turn of the main thread lies between the two requests, so General is still pending when
  // About takes its place.
  open(SettingsPage::About);
  test.run_until_parked();
  EXPECT_EQ(open_windows(), 1u);
  EXPECT_EQ(page(), SettingsPage::About);
  brix::AppMut app = test.borrow();
  // A request is spent once it is shown: the store holds no pending page afterwards.
  EXPECT_EQ(app->read_entity(state::UiStoreHandle::lookup(*app)->store).pending_settings_page, state::kNoSettingsPage);
}

TEST_F(SettingsWindowTest, ClosingForgetsTheWindowAndTheNextRequestOpensAFreshOne) {
  create_store();
  open(SettingsPage::Profile);
  ASSERT_EQ(page(), SettingsPage::Profile);
  // Holding the pointer keeps this window's state alive after the close, so the next window cannot
  // get the same address and the comparison below means something.
  std::shared_ptr<brix::TestWindowState> first = natives().back();
  // The answer true lets the platform close the window. The store has forgotten it by the end of
  // this call, before the window itself is removed.
  EXPECT_EQ(first->on_should_close.call(), std::optional<bool>(true));
  EXPECT_FALSE(remembered());
  (void)test.borrow()->update_window(first->handle.id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
  test.run_until_parked();
  EXPECT_EQ(open_windows(), 0u);

  open();
  EXPECT_EQ(open_windows(), 1u);
  EXPECT_NE(natives().back(), first);
  // The fresh window starts on the default page; the Profile page of the closed one is not carried
  // over.
  EXPECT_EQ(page(), SettingsPage::Designers);
}

// The thumbnails are the UI thread's: a picture another window asked for is read again once
// the settings window has closed.
TEST_F(SettingsWindowTest, ClosingReleasesTheThreadsThumbnails) {
  base::testing::TempDir dir;
  const std::string path = (dir.path() / "wall.png").string();
  // The stream is a temporary, closed at the end of this statement, so the whole picture is on
  // disk before anything reads it.
  std::ofstream(path, std::ios::binary) << demo::picture_png("wall", 320, 200);
  std::optional<brix::ImageSource> shown;
  // A second window with its own test app, but on the same thread, and so with the same
  // thumbnails. Each draw runs this builder and renews `shown`, which is declared earlier so that
  // it outlives the window.
  brix_kit::testing::ControlWindow other([&](brix::Window& window, brix::App& app) {
    shown = types::load_thumbnail(path, 64, window, app);
    return brix::AnyElement(brix::div());
  });
  // The run lets the load finish, and the draw after it asks again and gets the picture.
  other.test.run_until_parked();
  other.draw();
  ASSERT_TRUE(shown);

  create_store();
  open();
  other.draw();
  EXPECT_TRUE(shown) << "opening keeps them";
  // Only the close handler runs here, and the window is not removed, so the release seen below is
  // the handler's doing.
  EXPECT_EQ(natives().back()->on_should_close.call(), std::optional<bool>(true));
  other.draw();
  EXPECT_FALSE(shown) << "read again after the close";
  other.test.run_until_parked();
  other.draw();
  EXPECT_TRUE(shown);
}

TEST_F(SettingsWindowTest, AWindowGoneWithoutItsHandlerIsReplaced) {
  create_store();
  open();
  // Removing the window directly skips on_should_close, so the store goes on remembering a handle
  // to a window that is gone. The next open must notice this and replace it rather than try to
  // raise it.
  const brix::AnyWindowHandle stale = *remembered();
  (void)test.borrow()->update_window(stale.id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
  test.run_until_parked();
  ASSERT_TRUE(remembered());

  open();
  EXPECT_EQ(open_windows(), 1u);
  ASSERT_TRUE(remembered());
  EXPECT_NE(remembered()->id, stale.id);
}

TEST_F(SettingsWindowTest, PageSwitchesFollowTheirRules) {
  create_store();
  open();
  brix::Entity<SettingsView> settings = view();
  // Returns the running total after the switch, not a count for this switch alone: an unchanged
  // number means that the call was ignored.
  auto switch_to = [&](SettingsPage to) {
    test.borrow()->update_entity(settings,
                                 [&](SettingsView& v, brix::Context<SettingsView>& cx) { v.set_page(to, cx); });
    return test.borrow()->read_entity(settings).page_switch_count;
  };
  // Discards what was sent up to here, so that the later checks see only what the switches send.
  sent();
  EXPECT_EQ(switch_to(SettingsPage::Designers), 0u) << "the page shown, no designer open";
  EXPECT_EQ(switch_to(SettingsPage::General), 1u);
  EXPECT_EQ(switch_to(SettingsPage::General), 1u) << "the page shown";
  EXPECT_TRUE(sent().empty());

  // Sets up state that belongs to the page being left: an edit in progress, a chip pointed at and
  // its bounds. The switch to Custom has to clear all three.
  test.borrow()->update_entity(settings, [](SettingsView& v, brix::Context<SettingsView>&) {
    v.preset_editor = PresetEditor::Renaming;
    v.active_item_id = brix::SharedString("chip-1");
    v.active_item_bounds = brix::Bounds<brix::Pixels>{};
  });
  EXPECT_EQ(switch_to(SettingsPage::Custom), 2u);
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{11}})) << "the account is asked for afresh";
  const SettingsView& after = test.borrow()->read_entity(settings);
  EXPECT_EQ(after.preset_editor, PresetEditor::Closed);
  EXPECT_FALSE(after.active_item_id);
  EXPECT_FALSE(after.active_item_bounds);

  // The Designers entry with a designer open goes back to the gallery, and counts.
  EXPECT_EQ(switch_to(SettingsPage::Designers), 3u);
  test.borrow()->update_entity(
      settings, [](SettingsView& v, brix::Context<SettingsView>&) { v.open_designer = brix::SharedString("aurora"); });
  // The page is already Designers, so this counts only because a designer is open; the same call
  // without one left the count at 0 above.
  EXPECT_EQ(switch_to(SettingsPage::Designers), 4u);
  EXPECT_FALSE(test.borrow()->read_entity(settings).open_designer);
}

TEST_F(SettingsWindowTest, AChoiceInAPickerReachesTheConfiguration) {
  create_store();
  open();
  brix::Entity<SettingsView> settings = view();
  const ChoiceSelect strategy = *test.borrow()->read_entity(settings).strategy_select;
  // Emits the picker's confirm event directly, with no list drawn or clicked, so the test covers
  // the path from the event to the saved configuration.
  auto confirm = [&](std::optional<uint64_t> value) {
    test.borrow()->update_entity(
        strategy, [&](brix_kit::SelectState<ChoiceItem>&, brix::Context<brix_kit::SelectState<ChoiceItem>>& cx) {
          cx.emit(brix_kit::SelectEvent(brix_kit::select_event::Confirm{value}));
        });
  };
  sent();
  confirm(std::nullopt);
  EXPECT_TRUE(sent().empty()) << "Enter on no row chooses nothing";
  confirm(2);
  // The value 2 is saved by name, as a quoted string, and not as a number.
  EXPECT_EQ(saved("strategy"), "\"random\"");
  EXPECT_FALSE(sent().empty());
}

// Only the name and the number of previews are filled in; the other fields keep their defaults.
app::DesignerCard designer(const char* name, uint32_t previews) {
  app::DesignerCard card;
  card.name = brix::SharedString(name);
  card.preview_count = previews;
  return card;
}

TEST_F(SettingsWindowTest, PreviewsTurnEveryOtherTileOnTheTestClock) {
  create_store();
  {
    // The enclosing braces end this borrow before open() takes its own.
    brix::AppMut app = test.borrow();
    app->update_entity(state::UiStoreHandle::lookup(*app)->store,
                       [](state::UiStore& s, brix::Context<state::UiStore>&) {
                         // The order matters, as tiles take turns by position: a stands at 0, b at
                         // 1 and c at 2.
                         s.snapshot.designers = {designer("a", 3), designer("b", 1), designer("c", 2)};
                       });
  }
  open();
  // The ticker starts on the main thread's next turn, as soon as the view is made.
  test.run_until_parked();
  brix::Entity<SettingsView> settings = view();
  auto indices = [&] {
    const SettingsView& v = test.borrow()->read_entity(settings);
    auto at = [&](const char* name) {
      auto found = v.preview_index.find(brix::SharedString(name));
      // A tile that has not turned yet may have no entry, which reads as its first picture, 0.
      return found == v.preview_index.end() ? 0u : found->second;
    };
    return std::vector<uint32_t>{at("a"), at("b"), at("c")};
  };
  // Moves the clock by one period, runs what became due, and gives the pictures of a, b and c.
  auto tick = [&] {
    test.platform->dispatcher()->advance_clock(kPreviewTickPeriod);
    test.run_until_parked();
    return indices();
  };
  // Just short of a period nothing has ticked.
  test.platform->dispatcher()->advance_clock(brix::Duration(2, 599'000'000));
  test.run_until_parked();
  EXPECT_EQ(test.borrow()->read_entity(settings).preview_tick, 0u);
  // The missing millisecond: 2.599 s and 0.001 s make 2.6 s, and the first tick comes.
  test.platform->dispatcher()->advance_clock(brix::Duration(0, 1'000'000));
  test.run_until_parked();
  EXPECT_EQ(test.borrow()->read_entity(settings).preview_tick, 1u);
  EXPECT_EQ(indices(), (std::vector<uint32_t>{0, 0, 0})) << "odd positions: b has one preview";
  // Tick 2 turns the even positions, so a and c go from 0 to 1. Tick 3 is b's turn and changes
  // nothing. On tick 4 a goes to 2, while c, with two previews, wraps from 1 to 0.
  EXPECT_EQ(tick(), (std::vector<uint32_t>{1, 0, 1}));
  EXPECT_EQ(tick(), (std::vector<uint32_t>{1, 0, 1}));
  EXPECT_EQ(tick(), (std::vector<uint32_t>{2, 0, 0}));

  // The tile under the pointer keeps its picture.
  test.borrow()->update_entity(
      settings, [](SettingsView& v, brix::Context<SettingsView>&) { v.hovered_designer = brix::SharedString("a"); });
  // Tick 5 falls to the odd positions and would not move a anyway. Tick 6 is the real check: c
  // goes from 0 to 1 and a stays at 2.
  tick();
  EXPECT_EQ(tick(), (std::vector<uint32_t>{2, 0, 1}));

  // Another page: only the count moves.
  test.borrow()->update_entity(settings, [](SettingsView& v, brix::Context<SettingsView>& cx) {
    v.hovered_designer.reset();
    v.set_page(SettingsPage::General, cx);
  });
  const uint64_t ticks = test.borrow()->read_entity(settings).preview_tick;
  EXPECT_EQ(tick(), (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_EQ(test.borrow()->read_entity(settings).preview_tick, ticks + 1);

  // An open designer turns on every tick, and stands while the pointer is on its page.
  test.borrow()->update_entity(settings, [](SettingsView& v, brix::Context<SettingsView>& cx) {
    v.set_page(SettingsPage::Designers, cx);
    v.open_designer = brix::SharedString("c");
  });
  // Tick 8 wraps c from 1 to 0 and tick 9 brings it back to 1, so the open designer turns on even
  // and odd ticks alike, while a stands still.
  EXPECT_EQ(tick(), (std::vector<uint32_t>{2, 0, 0}));
  EXPECT_EQ(tick(), (std::vector<uint32_t>{2, 0, 1}));
  test.borrow()->update_entity(settings, [](SettingsView& v, brix::Context<SettingsView>&) { v.designer_busy = true; });
  EXPECT_EQ(tick(), (std::vector<uint32_t>{2, 0, 1}));
}

}  // namespace
}  // namespace kivora::ui::settings

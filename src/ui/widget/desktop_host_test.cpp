#include "src/ui/widget/desktop_host.h"

#include <gtest/gtest.h>

#include "src/app/app_shared.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/widget/widget_window_test_support.h"

namespace kivora::widget_host {
namespace {

using ui::widget::ScreenPoint;
using ui::widget::ScreenRect;

// A desktop of one 1920 × 1040 work area whose window moves only when the host moves it, or
// when the test drags it.
class FakeDesktop final : public ui::widget::DesktopOps {
 public:
  ScreenRect window_rect(uint64_t) override { return rect; }
  ScreenRect work_area() override { return area; }
  ScreenPoint cursor() override { return pointer; }
  bool left_button_down() override { return button; }
  bool pointer_reaches(uint64_t) override { return reaches; }
  std::optional<uint64_t> find_desktop_host() override { return desktop_host; }
  void prepare(uint64_t window, std::optional<uint64_t> owner) override {
    prepared.push_back(window);
    if (owner) owners.push_back(*owner);
  }
  void set_owner(uint64_t, uint64_t owner) override { owners.push_back(owner); }
  void send_to_bottom(uint64_t) override { ++lowered; }
  void place_at_bottom(uint64_t, ScreenPoint at) override {
    rect = {at.x, at.y, at.x + rect.width(), at.y + rect.height()};
    ++placements;
  }
  void set_interactive(uint64_t, bool interactive) override { applied.push_back(interactive); }

  ScreenRect area{0, 0, 1920, 1040};
  ScreenRect rect{120, 120, 560, 600};
  ScreenPoint pointer{0, 0};
  bool button = false;
  bool reaches = true;
  std::optional<uint64_t> desktop_host;
  std::vector<uint64_t> prepared;
  std::vector<uint64_t> owners;
  int lowered = 0;
  int placements = 0;
  std::vector<bool> applied;
};

class DesktopHostTest : public testing::WidgetWindowTest {
 protected:
  void tick() {
    brix::AppMut app = test.borrow();
    app->update([&](brix::App& app) { host_tick(host, desktop, *shared, app); });
  }
  const ui::state::UiStore& read() {
    brix::AppMut app = test.borrow();
    return app->read_entity(*store);
  }
  void set_has_current(bool has_current) {
    brix::AppMut app = test.borrow();
    app->update([&](brix::App& app) {
      app::CurrentWallpaperView view;
      view.has_current = has_current;
      ui::state::take_current_wallpaper(app, std::move(view));
    });
  }
  // The pointer-over-widget values sent to the coordinator since the last call.
  std::vector<bool> hovers() {
    std::vector<bool> all;
    for (const std::vector<uint8_t>& bytes : sent())
      if (bytes.size() == 2 && bytes[0] == 4) all.push_back(bytes[1] != 0);
    return all;
  }
  // The pointer over the middle of the widget's bottom bar.
  void point_at_bar() { desktop.pointer = {desktop.rect.left + 100, desktop.rect.bottom - 10}; }

  FakeDesktop desktop;
  WidgetHostState host;
};

TEST_F(DesktopHostTest, FirstTickPreparesAndPlacesTheWindowInTheCorner) {
  show(true);
  tick();
  EXPECT_EQ(desktop.prepared, std::vector<uint64_t>{testing::kNativeWidgetWindow});
  EXPECT_EQ(desktop.rect, (ScreenRect{1920 - 24 - 440, 1040 - 24 - 480, 1920 - 24, 1040 - 24}));
  EXPECT_EQ(read().backdrop_origin, (std::array<float, 2>{-(1920.0f - 24 - 440), -(1040.0f - 24 - 480)}));
  EXPECT_EQ(desktop.applied, std::vector<bool>{false});

  // At rest nothing is done again, until the periodic checks find the work area moved.
  for (uint32_t i = 1; i < kPeriodicTicks - 1; ++i) tick();
  EXPECT_EQ(desktop.placements, 1);
  EXPECT_EQ(desktop.prepared.size(), 1u);
  desktop.area = {0, 0, 1280, 720};
  tick();
  EXPECT_EQ(desktop.placements, 2);
  EXPECT_EQ(desktop.rect.right, 1280 - 24);
}

TEST_F(DesktopHostTest, FollowsTheDesktopsWindowWithinThePeriodicChecks) {
  // No desktop window at first: prepared without an owner.
  show(true);
  tick();
  EXPECT_TRUE(desktop.owners.empty());
  const int lowered = desktop.lowered;

  // A file manager puts up its desktop: owned by it by the next periodic check, not before.
  desktop.desktop_host = 77;
  for (uint32_t i = 1; i < kPeriodicTicks - 1; ++i) tick();
  EXPECT_TRUE(desktop.owners.empty());
  tick();
  EXPECT_EQ(desktop.owners, std::vector<uint64_t>{77});
  EXPECT_EQ(desktop.lowered, lowered + 1);

  // The same window found again changes nothing; another one takes its place.
  for (uint32_t i = 0; i < kPeriodicTicks; ++i) tick();
  EXPECT_EQ(desktop.owners.size(), 1u);
  desktop.desktop_host = 78;
  for (uint32_t i = 0; i < kPeriodicTicks; ++i) tick();
  EXPECT_EQ(desktop.owners, (std::vector<uint64_t>{77, 78}));

  // Gone: forgotten and sent to the bottom again, the owner left as it was.
  desktop.desktop_host.reset();
  const int before = desktop.lowered;
  for (uint32_t i = 0; i < kPeriodicTicks; ++i) tick();
  EXPECT_FALSE(host.owner);
  EXPECT_EQ(desktop.lowered, before + 1);
  EXPECT_EQ(desktop.owners.size(), 2u);

  // A widget shown while the desktop window is up is prepared with it as its owner.
  desktop.desktop_host = 79;
  show(false);
  tick();
  show(true);
  tick();
  EXPECT_EQ(desktop.owners.back(), 79u);
  EXPECT_EQ(host.owner, std::optional<uint64_t>{79});
}

TEST_F(DesktopHostTest, PlacesAtTheSavedFractionsOfTheFreeSpace) {
  const struct {
    std::array<float, 2> saved;
    ScreenPoint at;
  } cases[] = {
      {{0, 0}, {0, 0}},
      {{1, 1}, {1920 - 440, 1040 - 480}},
      {{2, -1}, {1920 - 440, 0}},
      {{0.5f, 0.25f}, {(1920 - 440) / 2, (1040 - 480) / 4}},
  };
  for (const auto& c : cases) {
    shared->config.lock()->widget_position = c.saved;
    host = {};
    show(true);
    tick();
    EXPECT_EQ((ScreenPoint{desktop.rect.left, desktop.rect.top}), c.at) << c.saved[0] << "," << c.saved[1];
    show(false);
    (void)hovers();
  }
}

TEST_F(DesktopHostTest, ADragSavesThePlaceOnceTheButtonIsReleased) {
  show(true);
  tick();
  desktop.button = true;
  desktop.rect = {740, 280, 1180, 760};
  tick();
  EXPECT_EQ(saved("widget_position"), "(absent)");
  desktop.button = false;
  tick();
  EXPECT_EQ(saved("widget_position"), "[0.5,0.5]");
  ASSERT_TRUE(shared->config.lock()->widget_position);

  // Moved without a button: nothing is saved.
  shared->config.lock()->widget_position.reset();
  desktop.rect = {0, 0, 440, 480};
  tick();
  tick();
  EXPECT_FALSE(shared->config.lock()->widget_position);
}

TEST_F(DesktopHostTest, ThePointerOverTheBarHoversOnlyWithACurrentItem) {
  show(true);
  tick();
  point_at_bar();
  tick();
  EXPECT_FALSE(read().widget_hovered);
  EXPECT_TRUE(hovers().empty());
  EXPECT_EQ(desktop.applied, (std::vector<bool>{false, true}));

  set_has_current(true);
  tick();
  EXPECT_TRUE(read().widget_hovered);
  EXPECT_EQ(hovers(), std::vector<bool>{true});

  // Covered by another window: no longer hovered, though the bar still takes the mouse.
  desktop.reaches = false;
  tick();
  EXPECT_FALSE(read().widget_hovered);
  EXPECT_EQ(hovers(), std::vector<bool>{false});
  EXPECT_EQ(desktop.applied.back(), true);
}

TEST_F(DesktopHostTest, HidingTheWidgetDetachesAndTakesBackTheHover) {
  set_has_current(true);
  show(true);
  tick();
  point_at_bar();
  tick();
  ASSERT_EQ(hovers(), std::vector<bool>{true});
  show(false);
  EXPECT_EQ(hovers(), std::vector<bool>{false});
  tick();
  EXPECT_EQ(hovers(), std::vector<bool>{false});
  EXPECT_FALSE(host.attached);
  tick();
  EXPECT_TRUE(hovers().empty());

  // Shown again: a new window, attached and placed at once.
  show(true);
  tick();
  EXPECT_EQ(desktop.prepared.size(), 2u);
}

TEST_F(DesktopHostTest, AWindowTheFrameworkNoLongerHasIsForgotten) {
  show(true);
  {
    brix::AppMut app = test.borrow();
    const brix::AnyWindowHandle window = *app->read_entity(*store).widget_window;
    app->update([&](brix::App& app) {
      (void)app.update_window(window.id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
    });
  }
  tick();
  EXPECT_FALSE(read().widget_window);
  EXPECT_TRUE(desktop.prepared.empty());
}

}  // namespace
}  // namespace kivora::widget_host

#include <cstdlib>

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/testing/pixel_rect.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"
#include "framework/window/window_placement.h"

namespace brix {
namespace {

using testing::pixel_rect;

using testing::TestApp;

constexpr DisplayId kMain{1}, kSide{2};

struct Placement : TestApp {
  AppMut app = borrow();

  Placement() {
    platform->set_displays({std::make_shared<TestDisplay>(kMain, pixel_rect(0, 0, 2560, 1440)),
                            std::make_shared<TestDisplay>(kSide, pixel_rect(2560, 0, 1920, 1080))});
  }
  // Opens a window with the params and makes it the active one.
  void activate(WindowParams params) {
    platform->set_active_window(testing::open_test_window(*app, std::move(params)));
  }
  std::shared_ptr<TestWindowState> open(WindowParams params = {}) {
    testing::open_test_window(*app, std::move(params));
    return platform->windows().back();
  }
};

TEST(WindowPlacementTest, NewWindowsCascadeFromTheActiveWindowOnItsDisplay) {
  struct Case {
    const char* name;
    std::optional<WindowBounds> active;  // on the main display
    WindowParams params;
    WindowBounds expected;
    std::optional<DisplayId> display;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"no active window: the default bounds moved by 25",
            std::nullopt,
            {},
            WindowBounds::windowed(pixel_rect(537, 197.5, 1536, 1095)),
            kMain},
           {"below and right of the active window",
            WindowBounds::windowed(pixel_rect(100, 100, 800, 600)),
            {},
            WindowBounds::windowed(pixel_rect(125, 125, 800, 600)),
            kMain},
           {"a maximized active window gives a maximized one",
            WindowBounds::maximized(pixel_rect(100, 100, 800, 600)),
            {},
            WindowBounds::maximized(pixel_rect(125, 125, 800, 600)),
            kMain},
           {"crossing the right edge only",
            WindowBounds::windowed(pixel_rect(2000, 100, 800, 600)),
            {},
            WindowBounds::windowed(pixel_rect(0, 100, 800, 600)),
            kMain},
           {"crossing the bottom only",
            WindowBounds::windowed(pixel_rect(100, 1000, 800, 600)),
            {},
            WindowBounds::windowed(pixel_rect(100, 0, 800, 600)),
            kMain},
           {"crossing both",
            WindowBounds::windowed(pixel_rect(2000, 1000, 800, 600)),
            {},
            WindowBounds::windowed(pixel_rect(0, 0, 800, 600)),
            kMain},
           {"another display named: its default bounds", WindowBounds::windowed(pixel_rect(100, 100, 800, 600)),
            WindowParams{.bounds = std::nullopt, .display_id = kSide},
            WindowBounds::windowed(pixel_rect(2752, 0, 1536, 1080)), kSide},
           {"an unknown display: the primary one", std::nullopt,
            WindowParams{.bounds = std::nullopt, .display_id = DisplayId{9}},
            WindowBounds::windowed(pixel_rect(537, 197.5, 1536, 1095)), kMain},
           {"given bounds are kept", WindowBounds::windowed(pixel_rect(100, 100, 800, 600)),
            WindowParams{.bounds = WindowBounds::fullscreen(pixel_rect(5, 6, 7, 8)), .display_id = std::nullopt},
            WindowBounds::fullscreen(pixel_rect(5, 6, 7, 8)), kMain},
       }) {
    Placement p;
    if (c.active) p.activate(WindowParams{.bounds = c.active, .display_id = kMain});
    std::shared_ptr<TestWindowState> native = p.open(c.params);
    EXPECT_EQ(native->params.bounds, c.expected) << c.name;
    EXPECT_EQ(native->params.display_id, c.display) << c.name;
    EXPECT_EQ(native->zooms, c.expected.state == WindowState::Maximized ? 1u : 0u) << c.name;
    EXPECT_EQ(native->fullscreen_toggles, c.expected.state == WindowState::Fullscreen ? 1u : 0u) << c.name;
  }
}

TEST(WindowPlacementTest, ACenteredWindowFitsTheDisplayItIsCenteredOn) {
  Placement p;
  Size<Pixels> wide{Pixels(2000), Pixels(1000)};
  EXPECT_EQ(centered_bounds(kSide, wide, *p.app), pixel_rect(2560, 40, 1920, 1000));
  EXPECT_EQ(centered_bounds(std::nullopt, wide, *p.app), pixel_rect(280, 220, 2000, 1000)) << "the primary display";
  EXPECT_EQ(centered_bounds(DisplayId{9}, wide, *p.app), pixel_rect(280, 220, 2000, 1000)) << "an unknown one";
  p.platform->set_displays({});
  EXPECT_EQ(centered_bounds(kSide, wide, *p.app), pixel_rect(0, 0, 2000, 1000)) << "no display";
}

TEST(WindowPlacementTest, WithoutAnyDisplayWindowsOpenInTheCorner) {
  TestApp test;
  AppMut app = test.borrow();
  testing::open_test_window(*app, WindowParams{.bounds = std::nullopt, .display_id = kSide});
  const WindowParams& params = test.platform->windows().back()->params;
  EXPECT_EQ(params.bounds, WindowBounds::windowed(pixel_rect(0, 0, 1536, 1095)));
  EXPECT_EQ(params.display_id, kSide) << "the id asked for is kept";
}

TEST(WindowCreateTest, CallbacksAreRegisteredInOrderAndTheFirstFrameIsAskedForBeforeTheMap) {
  TestApp test;
  AppMut app = test.borrow();
  testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> native = test.platform->windows().back();
  EXPECT_EQ(
      native->registrations,
      (std::vector<std::string_view>{"on_close", "on_request_frame", "on_appearance_changed", "on_active_status_change",
                                     "on_visibility_change", "on_hover_status_change", "on_resize", "on_moved",
                                     "on_display_change", "on_input", "on_hit_test_window_control"}));
  EXPECT_FALSE(native->on_should_close.is_set()) << "the platform's own answer applies";
  EXPECT_TRUE(native->mapped);
  EXPECT_GE(native->frame_requests, 1u);
}

TEST(WindowCreateTest, RetainedRenderingIsOffOnlyForExactlyZero) {
  struct Case {
    const char* value;  // null: unset
    bool on;
  };
  for (const Case& c :
       std::initializer_list<Case>{{nullptr, true}, {"0", false}, {"false", true}, {"00", true}, {"", true}}) {
    for (const char* name : {"BRIX_VIEW_RETENTION", "BRIX_SCROLL_LAYERS"}) {
      if (c.value) {
        setenv(name, c.value, 1);
      } else {
        unsetenv(name);
      }
    }
    TestApp test;
    AppMut app = test.borrow();
    AnyWindowHandle handle = testing::open_test_window(*app);
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
      EXPECT_EQ(window.view_retention_enabled(), c.on) << (c.value ? c.value : "unset");
      EXPECT_EQ(window.scroll_layers_enabled(), c.on) << (c.value ? c.value : "unset");
    }));
  }
  unsetenv("BRIX_VIEW_RETENTION");
  unsetenv("BRIX_SCROLL_LAYERS");
}

// Notes, in a shared list, what it was and whether the native window was already gone.
struct DropRecorder {
  std::vector<std::string>* drops;
  std::shared_ptr<TestWindowState> native;
  std::string name;
  DropRecorder(std::vector<std::string>* d, std::shared_ptr<TestWindowState> n, std::string what)
      : drops(d), native(std::move(n)), name(std::move(what)) {}
  DropRecorder(DropRecorder&& other) noexcept
      : drops(std::exchange(other.drops, nullptr)), native(std::move(other.native)), name(std::move(other.name)) {}
  ~DropRecorder() {
    if (drops) drops->push_back(name + (native->closed ? " after the native window" : " before the native window"));
  }
};

TEST(WindowCreateTest, TeardownReleasesTheNativeWindowBeforeTheRecordsItsCallbacksReach) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> native = test.platform->windows().back();
  std::vector<std::string> drops;
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
    window.on_next_frame([r = DropRecorder(&drops, native, "next-frame callback")](Window&, App&) {});
    window.remove();
  }));
  EXPECT_EQ(drops, std::vector<std::string>{"next-frame callback after the native window"});
}

}  // namespace
}  // namespace brix

/*
 * Opens the widget's view in a test window over a made-up store and checks what drawing and
 * pointer moves write back to that store, and when the window wants a new frame. A test builds a
 * record, hands it to open(), draws, and then reads the store. The heights asked about are
 * measured by drawing, so draw() has to come before read(). Changes go in either through the
 * store, with a notification, or through the platform window's input callback. The helpers borrow
 * the app for their own duration only, so they can be called one after another.
 */
#include "src/ui/widget/widget_view.h"

#include <gtest/gtest.h>

#include <utility>

#include "framework/platform/test_platform_window.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "kit/theme/theme.h"
#include "src/ui/state/store_updates.h"

namespace kivora::ui::widget {
namespace {

// The widget in a window of the test platform, over a registered store, with motion reduced
// so that every spring stands at its target.
class WidgetViewTest : public ::testing::Test {
 protected:
  // Builds a new store and window on each call, so a test may call it once per case; store, handle
  // and native then name the latest ones. The store exists before the window, because the view is
  // constructed over it.
  void open(app::CurrentWallpaperView record) {
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
    brix::AppMut app = test.borrow();
    app->set_reduce_motion(true);
    app->update([&](brix::App& app) {
      brix_kit::Theme::install_default(app);
      store = app.new_entity<state::UiStore>([&](brix::Context<state::UiStore>&) {
        state::UiStore made;
        made.theme_mode = 1;
        made.widget = std::move(record);
        return made;
      });
      app.set_global(state::UiStoreHandle{*store});
    });
    // The view gets a null AppShared and its open_settings stays empty, so these tests cover
    // drawing and hovering and not what a click sends.
    base::Result<brix::AnyWindowHandle> opened = app->open_window<WidgetView>({}, [&](brix::Window&, brix::App& app) {
      return app.new_entity<WidgetView>([&](brix::Context<WidgetView>& cx) { return WidgetView(*store, nullptr, cx); });
    });
    // Fatal assertions need a function that returns void, so the handle goes into a member instead
    // of being returned.
    ASSERT_TRUE(opened);
    handle = *opened;
    native = test.platform->windows().back();
    native->content_size = {brix::Pixels(kWidgetWidth), brix::Pixels(kWidgetHeight)};
    native->on_hover_status_change.call(true);
  }
  // Sets the viewport by hand before each drawing, since open() changes the native window's
  // content size directly and no resize is reported.
  void draw() {
    brix::AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [](brix::AnyView, brix::Window& window, brix::App& app) {
      window.paint_state().viewport_size = {brix::Pixels(kWidgetWidth), brix::Pixels(kWidgetHeight)};
      window.refresh();
      window.draw(app).clear(app.element_arena());
    }));
  }
  // Takes window coordinates, with y counted from the top. It draws after the event, so that a
  // read() that follows sees the result of both.
  void move(float x, float y) {
    native->on_input.call(brix::MouseMoveEvent{{brix::Pixels(x), brix::Pixels(y)}, std::nullopt, {}});
    draw();
  }
  // Lets f change the store in place and then notifies, which is what makes the view render again;
  // a change without cx.notify() would not reach its observer.
  template <class F>
  void with_store(F&& f) {
    brix::AppMut app = test.borrow();
    app->update([&](brix::App& app) {
      app.update_entity(*store, [&](state::UiStore& s, auto& cx) {
        f(s);
        cx.notify();
      });
    });
  }
  // The borrow ends with this function although the reference lives on, so callers take one field
  // at once and call again after the next step.
  const state::UiStore& read() {
    brix::AppMut app = test.borrow();
    return app->read_entity(*store);
  }

  // A record with all texts filled in and as many strip entries as asked for, their keys "0", "1"
  // and so on, so that no two are alike.
  static app::CurrentWallpaperView with_story(size_t dots) {
    app::CurrentWallpaperView record;
    record.has_current = true;
    record.link_is_web = true;
    record.title = "Lake at dawn";
    record.source_label = "Daily";
    record.image_title = "Bled";
    record.content_text = "Morning mist over the lake.";
    record.published_local = "05-01 10:30";
    for (size_t i = 0; i < dots; ++i) {
      app::StripEntry entry;
      entry.key = brix::SharedString(std::to_string(i));
      record.strip.push_back(std::move(entry));
    }
    // The first entry is the current one; an empty strip has none, which is -1.
    record.current_strip_index = dots > 0 ? 0 : -1;
    return record;
  }

  // Declared first and so destroyed last: the store's entity and the window state are released
  // while the app still exists.
  brix::testing::TestApp test;
  std::optional<brix::Entity<state::UiStore>> store;
  brix::AnyWindowHandle handle;
  std::shared_ptr<brix::TestWindowState> native;
};

// The bar measures its rows: headline (22) and meta line (17) with their gap of 4, the strip
// (26) after another gap of 4, plus 14; a label line adds 16 and a gap.
TEST_F(WidgetViewTest, TheBarMeasuresWhatItShows) {
  struct Case {
    bool has_current;
    const char* label;
    float bar;
  };
  // Without a label the sum is 22 + 4 + 17 + 4 + 26 + 14 = 87; with one it is 87 + 16 + 4 = 107.
  // The first case shows that the bar keeps its height when there is no current wallpaper.
  for (const Case c : {Case{false, "", 87}, Case{true, "", 87}, Case{true, "Daily", 107}}) {
    app::CurrentWallpaperView record = with_story(3);
    record.has_current = c.has_current;
    record.source_label = c.label;
    open(std::move(record));
    draw();
    EXPECT_EQ(read().bottom_bar_height, c.bar) << c.has_current << " " << c.label;
  }
}

TEST_F(WidgetViewTest, TheStoryPanelOpensWhileTheWidgetIsHovered) {
  open(with_story(3));
  draw();
  EXPECT_EQ(read().widget_height, 320) << "no story panel was measured";
  with_store([](state::UiStore& s) { s.widget_hovered = true; });
  draw();
  // The panel and the bar together, at least 64 over the bar.
  EXPECT_GT(read().widget_height, read().bottom_bar_height + 64);
  // This record has a label and so a bar of 107: the height must be above 171 and at most 480.
  EXPECT_LE(read().widget_height, kWidgetHeight);
}

TEST_F(WidgetViewTest, HoveringADotNamesIt) {
  open(with_story(3));
  draw();
  // The strip starts 20 from the left; the second dot's slot is 16 wide.
  const float strip_middle = kWidgetHeight - 6 - 13;
  // x is 44, the middle of the second slot, which spans 36 to 52; y is 480 - 6 - 13 = 461, the
  // middle of the strip's 26.
  move(20 + 16 + 8, strip_middle);
  EXPECT_EQ(read().hovered_dot, 1u);
  // Straight from one dot to its neighbour: leaving the second must not wipe out the first, which
  // has just been entered.
  move(20 + 8, strip_middle);
  EXPECT_EQ(read().hovered_dot, 0u);
  move(200, 100);
  EXPECT_EQ(read().hovered_dot, std::nullopt);
}

// A widget at rest asks for no frame; a change of what it shows does.
TEST_F(WidgetViewTest, AtRestItAsksForNoFrame) {
  // Thirty slots of 16 take 480, more than the widget's 440, so even a strip too long to show
  // whole must come to rest.
  open(with_story(30));
  draw();
  draw();
  // Only looks at the flag and draws nothing, so asking does not change the answer.
  auto dirty = [&] {
    brix::AppMut app = test.borrow();
    bool is_dirty = false;
    EXPECT_TRUE(app->update_window(handle.id, [&](brix::AnyView, brix::Window& window, brix::App&) {
      is_dirty = window.invalidator()->is_dirty();
    }));
    return is_dirty;
  };
  EXPECT_FALSE(dirty());
  with_store([](state::UiStore& s) { s.widget_hovered = true; });
  EXPECT_TRUE(dirty());
}

}  // namespace
}  // namespace kivora::ui::widget

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::TestApp;

struct Clicks {
  int count = 0;
};

TEST(WindowDrawTest, ANewWindowAsksForItsFirstFrameWhileOpening) {
  TestApp test;
  AppMut app = test.borrow();
  size_t requests_at_build = 0;
  base::Result<AnyWindowHandle> opened = app->open_window<testing::TestView>({}, [&](Window&, App& app) {
    requests_at_build = test.platform->windows().back()->frame_requests;
    return app.new_entity<testing::TestView>([](Context<testing::TestView>&) { return testing::TestView{}; });
  });
  ASSERT_TRUE(opened);
  EXPECT_EQ(requests_at_build, 1u);
}

TEST(WindowDrawTest, ElementStatesLiveAcrossDrawsWhileAskedFor) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  auto click = [&](Window& window) {
    GlobalElementId id = window.with_element_id(ElementId("button"));
    int seen = window.with_element_state<Clicks>(id, [](std::optional<Clicks> state, Window&) {
      Clicks clicks = state.value_or(Clicks{});
      int seen = clicks.count++;
      return std::pair(seen, std::optional(clicks));
    });
    window.pop_element_id();
    return seen;
  };
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    EXPECT_EQ(click(window), 0);
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(click(window), 1);
    window.draw(app).clear(app.element_arena());
    window.draw(app).clear(app.element_arena());  // nobody asked: dropped
    EXPECT_EQ(click(window), 0);
  }));
}

TEST(WindowDrawTest, AnAnimatingViewIsNotifiedBeforeEachFrameItAsksFor) {
  TestApp test;
  AnyWindowHandle handle;
  std::shared_ptr<TestWindowState> native;
  {
    AppMut app = test.borrow();
    handle = testing::open_test_window(*app);
    native = test.platform->windows().back();
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView root, Window& window, App&) {
      size_t frames = native->frame_requests;
      window.push_view(root.entity_id());
      window.request_animation_frame();
      window.pop_view();
      EXPECT_GT(native->frame_requests, frames);
      EXPECT_FALSE(window.invalidator()->is_dirty()) << "the view becomes dirty on the next frame";
      EXPECT_TRUE(window.has_next_frame_callbacks());
    }));
  }
  native->on_request_frame.call(FrameRequest{});
  AppMut app = test.borrow();
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App&) {
    EXPECT_FALSE(window.has_next_frame_callbacks()) << "it stopped asking";
  }));
}

TEST(WindowDrawDeathTest, AnAnimationFrameNeedsAViewBeingRendered) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  EXPECT_DEATH((void)app->update_window(handle.id, [](AnyView, Window& window, App&) { window.request_animation_frame(); }),
               "request_animation_frame called while no view is being rendered");
}

}  // namespace
}  // namespace brix

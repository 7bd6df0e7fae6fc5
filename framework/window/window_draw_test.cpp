/*
 * Drives windows through TestApp and checks what a draw leaves behind: frames asked for, the
 * installed input handler, cursor styles sent and element states kept. The drawing tests work
 * inside update_window, queue handlers, hitboxes or cursor requests for the coming frame, then
 * draw and compare with what the test platform recorded. Each draw is followed by clearing the
 * element arena, where the frame's elements live. A test reads windows().back() right after
 * opening its window, so the newest entry is its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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
    // Read while the root view is still being built: a count taken after open_window returns could
    // include later requests and would not show when the first one came.
    requests_at_build = test.platform->windows().back()->frame_requests;
    return app.new_entity<testing::TestView>([](Context<testing::TestView>&) { return testing::TestView{}; });
  });
  ASSERT_TRUE(opened);
  EXPECT_EQ(requests_at_build, 1u);
}

// A text field's handler that takes nothing.
struct IdleHandler : PlatformInputHandler {
  std::optional<TextSelection> selected_text_range(bool) override { return std::nullopt; }
  std::optional<TextRange> marked_text_range() override { return std::nullopt; }
  void replace_text_in_range(std::optional<TextRange>, std::string_view) override {}
  void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view, std::optional<TextRange>) override {}
  std::optional<Bounds<Pixels>> bounds_for_range(TextRange) override { return std::nullopt; }
  bool accepts_text_input() override { return true; }
};

TEST(WindowDrawTest, TheFocusedElementsInputHandlerHoldsTheTextInputFromOneDrawToTheNext) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  std::shared_ptr<TestWindowState> native = test.platform->windows().back();
  // Both handles outlive all the cases, because the window loses its focus once the last handle of
  // the focused element is gone.
  FocusHandle field(app->focus_handles());
  FocusHandle other(app->focus_handles());
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    window.focus(field, app);
    struct Case {
      const char* name;
      std::vector<const FocusHandle*> asking;  // in paint order
      int installed;                           // index into asking, or -1
    };
    // The order matters: the first case installs a handler, so the next two pass only if a draw
    // without a focused asker takes the old one out.
    for (const Case& c : std::vector<Case>{{"the focused field", {&field}, 0},
                                           {"a field without the focus", {&other}, -1},
                                           {"nobody", {}, -1},
                                           {"two asking: the one painted last", {&field, &field}, 1}}) {
      std::vector<const PlatformInputHandler*> handlers;
      for (const FocusHandle* asking : c.asking) {
        auto handler = std::make_unique<IdleHandler>();
        // Noted before the move gives the handler away. The pointer is only compared for identity,
        // never dereferenced.
        handlers.push_back(handler.get());
        window.handle_input(*asking, std::move(handler));
      }
      window.draw(app).clear(app.element_arena());
      EXPECT_EQ(native->input_handler.get(), c.installed < 0 ? nullptr : handlers[c.installed]) << c.name;
    }
  }));
}

TEST(WindowDrawTest, ThePointerOverTheWindowShowsTheCursorItsFrameAskedFor) {
  enum Where { Anywhere, UnderPointer, Elsewhere };
  struct Case {
    const char* name;
    bool window_hovered;
    std::vector<std::pair<Where, uint8_t>> requests;  // in paint order
    // Empty means the draw sends no style at all, unlike 0, the default style sent when no request
    // applies.
    std::optional<uint8_t> shown;
  };
  // Requests are walked from the last painted to the first, and one without a hitbox beats a
  // hovered one painted after it. With {Anywhere, 1} then {UnderPointer, 5}, the walk first
  // remembers 5, then meets 1, sends it and stops.
  const std::vector<Case> cases = {
      {"nothing asked", true, {}, 0},
      {"over the hitbox under the pointer", true, {{UnderPointer, 5}}, 5},
      {"over a hitbox elsewhere", true, {{Elsewhere, 5}}, 0},
      {"anywhere, asked before a hovered hitbox", true, {{Anywhere, 1}, {UnderPointer, 5}}, 1},
      {"two hovered: the one painted last", true, {{UnderPointer, 5}, {UnderPointer, 6}}, 6},
      {"the pointer outside the window", false, {{Anywhere, 1}}, std::nullopt},
  };
  // A new app for each case, so hitboxes and styles of one case cannot reach the next.
  for (const Case& c : cases) {
    TestApp test;
    AppMut app = test.borrow();
    AnyWindowHandle handle = testing::open_test_window(*app);
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
      window.hover_status_changed(c.window_hovered);
      // The pointer at (10, 10) lies inside this box, which spans 0 to 100, and outside the next,
      // which spans 200 to 209.
      uint64_t under = window.insert_hitbox({{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(100)}}, kHitboxNormal).id.value;
      uint64_t elsewhere = window.insert_hitbox({{Pixels(200), Pixels(200)}, {Pixels(9), Pixels(9)}}, kHitboxNormal).id.value;
      for (auto [where, style] : c.requests) {
        std::optional<uint64_t> hitbox;
        if (where != Anywhere) hitbox = where == UnderPointer ? under : elsewhere;
        window.set_cursor_style(CursorStyle{style}, hitbox);
      }
      // Counted after the mouse move, which can send a style of its own, so the difference below
      // belongs to the draw alone.
      size_t sent = test.platform->cursor_styles().size();
      window.draw(app).clear(app.element_arena());
      // Exactly one style is sent per draw over a hovered window and none otherwise. In the latter
      // case back() would be a leftover or missing, so it is read only when a style is expected.
      ASSERT_EQ(test.platform->cursor_styles().size(), sent + (c.shown ? 1 : 0)) << c.name;
      if (c.shown) {
        EXPECT_EQ(test.platform->cursor_styles().back().code, *c.shown) << c.name;
      }
    }));
  }
}

TEST(WindowDrawTest, MovingThePointerOffAHitboxPutsTheArrowBack) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
    // Without this the window counts as not hovered, and neither the draw nor the move would send
    // a style.
    window.hover_status_changed(true);
    uint64_t box = window.insert_hitbox({{Pixels(0), Pixels(0)}, {Pixels(100), Pixels(100)}}, kHitboxNormal).id.value;
    window.set_cursor_style(CursorStyle{1}, box);
    window.dispatch_input(MouseMoveEvent{{Pixels(10), Pixels(10)}, std::nullopt, {}}, app);
    window.draw(app).clear(app.element_arena());
    EXPECT_EQ(test.platform->cursor_styles().back().code, 1);
    // No draw follows: the move itself is tested against the hitboxes of the frame already drawn.
    // At x = 150 the pointer is past the box's edge at 100, so its request no longer applies and
    // the default style goes out.
    window.dispatch_input(MouseMoveEvent{{Pixels(150), Pixels(10)}, std::nullopt, {}}, app);
    EXPECT_EQ(test.platform->cursor_styles().back().code, 0);
  }));
}

TEST(WindowDrawTest, ElementStatesLiveAcrossDrawsWhileAskedFor) {
  TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  // Returns the count before this click and stores it one higher, so 0 means the state was new and
  // 1 means it survived from the previous click.
  auto click = [&](Window& window) {
    GlobalElementId id = window.with_element_id(ElementId("button"));
    int seen = window.with_element_state<Clicks>(id, [](std::optional<Clicks> state, Window&) {
      Clicks clicks = state.value_or(Clicks{});
      int seen = clicks.count++;
      return std::pair(seen, std::optional(clicks));
    });
    // The id pushed above must come off again: a draw that finds the element id path not empty is
    // fatal.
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
    // The braces end this borrow before the frame callback fires; a fresh one is taken afterwards.
    AppMut app = test.borrow();
    handle = testing::open_test_window(*app);
    native = test.platform->windows().back();
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView root, Window& window, App&) {
      size_t frames = native->frame_requests;
      // The request is made on behalf of the view on top of the stack, so one has to be pushed
      // even outside a draw.
      window.push_view(root.entity_id());
      window.request_animation_frame();
      window.pop_view();
      EXPECT_GT(native->frame_requests, frames);
      EXPECT_FALSE(window.invalidator()->is_dirty()) << "the view becomes dirty on the next frame";
      EXPECT_TRUE(window.has_next_frame_callbacks());
    }));
  }
  // Plays the platform's part and delivers the frame. That uses up the queued callback, and as the
  // root does not ask again, none is left.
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
  // update_window alone puts no view on the stack, so the request must panic. The statement runs
  // in a child process, which leaves this one alive to check the message.
  EXPECT_DEATH((void)app->update_window(handle.id, [](AnyView, Window& window, App&) { window.request_animation_frame(); }),
               "request_animation_frame called while no view is being rendered");
}

}  // namespace
}  // namespace brix

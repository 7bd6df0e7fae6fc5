#include "framework/elements/animation/animation_element.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

constexpr Duration span_ms(uint64_t millis) {
  return Duration(millis / 1000, static_cast<uint32_t>(millis % 1000) * 1'000'000);
}

struct Shown {
  uint64_t index;
  float eased;
};

// Draws a box animated by the view's list and records what each frame showed.
struct AnimatedView {
  std::shared_ptr<std::vector<Shown>> shown;
  AnimationList animations;

  AnimationElement<Div> render(Window&, Context<AnimatedView>&) {
    return with_animations(div(), "animated", animations, [shown = shown](Div element, uint64_t index, float eased) {
      shown->push_back({index, eased});
      element.style().size.width = Length::pixels(100 * eased);
      return element;
    });
  }
};

class AnimationElementTest : public ::testing::Test {
 protected:
  testing::TestApp test;
  std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
  AnyWindowHandle handle;
  std::shared_ptr<TestWindowState> native;

  void open(AnimationList animations) {
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<AnimatedView>({}, [&](Window&, App& app) {
      return app.new_entity<AnimatedView>([&](Context<AnimatedView>&) {
        return AnimatedView{shown, std::move(animations)};
      });
    });
    ASSERT_TRUE(opened);
    handle = *opened;
    native = test.platform->windows().back();
  }

  // Runs a frame as the platform asks for one: the views that asked for it are told, and the
  // window draws when anything changed. Answers whether the element asked for the next frame.
  bool frame() {
    native->on_request_frame.call(FrameRequest{});
    AppMut app = test.borrow();
    bool asked = false;
    EXPECT_TRUE(app->update_window(handle.id,
                                   [&](AnyView, Window& window, App&) { asked = window.has_next_frame_callbacks(); }));
    return asked;
  }

  bool view_woken() { return test.window_dirty_when_parked(handle); }

  void advance(Duration by) { test.platform->dispatcher()->advance_clock(by); }
};

AnimationList list_of(std::initializer_list<Animation> animations) {
  AnimationList list;
  for (const Animation& a : animations) list.emplace_back(a);
  return list;
}

TEST_F(AnimationElementTest, AOneshotRunsFrameByFrameAndRestsAtItsEnd) {
  open(list_of({animation(span_ms(300))}));
  EXPECT_TRUE(frame());
  EXPECT_FLOAT_EQ(shown->back().eased, 0.0f);
  advance(span_ms(150));
  EXPECT_TRUE(frame());
  EXPECT_FLOAT_EQ(shown->back().eased, 0.5f);
  advance(span_ms(300));
  EXPECT_FALSE(frame()) << "450 ms on it asks for no frame";
  EXPECT_FLOAT_EQ(shown->back().eased, 1.0f);
}

TEST_F(AnimationElementTest, TheNextAnimationRunsFromTheLayoutThatEndedThePrevious) {
  open(list_of({animation(span_ms(100)), animation(span_ms(200)).with_easing(Easing(SpriteEasing::Quadratic))}));
  frame();
  advance(span_ms(130));
  EXPECT_TRUE(frame()) << "the second still has to run";
  EXPECT_EQ(shown->back().index, 0u);
  EXPECT_FLOAT_EQ(shown->back().eased, 1.0f);
  advance(span_ms(100));
  frame();
  EXPECT_EQ(shown->back().index, 1u);
  EXPECT_FLOAT_EQ(shown->back().eased, 0.25f) << "halfway, eased quadratically";
}

TEST_F(AnimationElementTest, ReducedMotionJumpsToTheEnd) {
  open(list_of({animation(span_ms(100)), animation(span_ms(200))}));
  test.borrow()->set_reduce_motion(true);
  EXPECT_FALSE(frame());
  EXPECT_EQ(shown->back().index, 1u);
  EXPECT_FLOAT_EQ(shown->back().eased, 1.0f);
}

TEST_F(AnimationElementTest, AFrameRateWakesTheViewAtItsIntervalInsteadOfEveryFrame) {
  open(list_of({animation(span_ms(1000)).repeat().with_frame_rate(10)}));
  EXPECT_FALSE(frame()) << "no frame is asked for";
  EXPECT_FALSE(view_woken());
  advance(span_ms(99));
  EXPECT_FALSE(view_woken());
  advance(span_ms(2));
  EXPECT_TRUE(view_woken()) << "100 ms after the layout";
}

TEST_F(AnimationElementTest, SteppedAnimationsSleepUntilTheNextStep) {
  open(list_of({animation(span_ms(1000)).with_steps(4)}));
  EXPECT_FALSE(frame()) << "between steps nothing is drawn";
  advance(span_ms(249));
  EXPECT_FALSE(view_woken());
  advance(span_ms(1));
  EXPECT_TRUE(view_woken()) << "the second step begins";
  advance(span_ms(350));
  EXPECT_FALSE(frame());
  EXPECT_FLOAT_EQ(shown->back().eased, 0.5f) << "0.6 s in: the third step";
  advance(span_ms(149));
  EXPECT_FALSE(view_woken());
  advance(span_ms(1));
  EXPECT_TRUE(view_woken()) << "at 0.75 s, where the fourth step begins";
}

// A driver's deadline is kept when a later one is asked for, and replaced by an earlier one.
TEST_F(AnimationElementTest, ADriverDueFirstIsKept) {
  open(list_of({animation(span_ms(1000))}));
  frame();
  {
    AppMut app = test.borrow();
    AnimationDriver driver;
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView root, Window& window, App& app) {
      const Instant now = app.background_executor().now();
      window.push_view(root.entity_id());
      spawn_animation_driver(driver, now.checked_add(span_ms(50)), window, app);
      spawn_animation_driver(driver, now.checked_add(span_ms(80)), window, app);
      EXPECT_EQ(driver.deadline, now.checked_add(span_ms(50)));
      spawn_animation_driver(driver, now.checked_add(span_ms(20)), window, app);
      EXPECT_EQ(driver.deadline, now.checked_add(span_ms(20)));
      window.pop_view();
    }));
  }
  // The replaced and dropped wakes leave nothing queued behind them.
  test.run_until_parked();
}

TEST(AnimationElementDeathTest, AnAnimatorIsCalledOnce) {
  // Laying the element out twice would take its element twice; the element phase refuses the
  // second request first.
  testing::TestApp test;
  AppMut app = test.borrow();
  AnyWindowHandle handle = testing::open_test_window(*app);
  EXPECT_DEATH((void)app->update_window(handle.id,
                                        [](AnyView root, Window& window, App& app) {
                                          window.push_view(root.entity_id());
                                          auto element = with_animation(div(), "a", animation(span_ms(10)),
                                                                        [](Div d, uint64_t, float) { return d; });
                                          std::optional<GlobalElementId> id = window.with_element_id("a");
                                          element.request_layout(id, window, app);
                                          element.request_layout(id, window, app);
                                        }),
               "should only be called once");
}

}  // namespace
}  // namespace brix

#include "framework/elements/animation/animation.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace brix {
namespace {

constexpr Duration ms(uint64_t millis) {
  return Duration(millis / 1000, static_cast<uint32_t>(millis % 1000) * 1'000'000);
}

Instant at(Duration since_zero) { return Instant{}.checked_add(since_zero); }

TEST(AnimationFrameTest, ProgressOfOneAnimation) {
  struct Case {
    const char* name;
    Animation animation;
    Duration elapsed;
    float progress;
    AnimationFrame::Next next;
    Duration deadline;  // after the start, when the next is a deadline
  };
  using Next = AnimationFrame::Next;
  const std::vector<Case> cases = {
      {"a oneshot halfway", animation(ms(300)), ms(150), 0.5f, Next::Frame, {}},
      {"a oneshot past its end rests at 1", animation(ms(300)), ms(450), 1.0f, Next::Finished, {}},
      {"a oneshot exactly at its end", animation(ms(300)), ms(300), 1.0f, Next::Frame, {}},
      {"a repeating one wraps", animation(ms(1000)).repeat(), ms(2500), 0.5f, Next::Frame, {}},
      {"stepped: the step's start, woken at the next", animation(ms(1000)).with_steps(4), ms(600), 0.5f, Next::Deadline,
       ms(750)},
      {"stepped oneshot past its last step", animation(ms(1000)).with_steps(4), ms(1000), 1.0f, Next::Finished, {}},
      {"stepped repeating wraps", animation(ms(1000)).with_steps(4).repeat(), ms(1300), 0.25f, Next::Deadline,
       ms(1500)},
      {"a frame rate wakes at its interval", animation(ms(1000)).with_frame_rate(10), ms(0), 0.0f, Next::Deadline,
       Duration(0, 100'000'001)},
      {"a frame rate of 0 asks for every frame",
       animation(ms(1000)).with_frame_rate(0),
       ms(500),
       0.5f,
       Next::Frame,
       {}},
      {"an endless frame rate asks for every frame",
       animation(ms(1000)).with_frame_rate(std::numeric_limits<float>::infinity()),
       ms(500),
       0.5f,
       Next::Frame,
       {}},
      // Zero durations would divide by zero.
      {"a zero-duration oneshot is over at once", animation({}), ms(0), 1.0f, Next::Finished, {}},
      {"a zero-duration repeating one rests at its start", animation({}).repeat(), ms(40), 0.0f, Next::Finished, {}},
      {"a zero-duration stepped one is over at once", animation({}).with_steps(3), ms(40), 1.0f, Next::Finished, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Animation> list{c.animation};
    AnimationPosition position{0, at(ms(10))};
    AnimationFrame frame = animation_frame(list, position, at(ms(10)).checked_add(c.elapsed), Instant{}, false);
    EXPECT_EQ(frame.index, 0u);
    EXPECT_FLOAT_EQ(frame.progress, c.progress);
    EXPECT_EQ(frame.next, c.next);
    if (c.next == Next::Deadline) {
      EXPECT_EQ(frame.deadline, at(ms(10)).checked_add(c.deadline));
    }
    EXPECT_FALSE(frame.moved_on);
  }
}

TEST(AnimationFrameTest, AOneshotHandsOverToTheNextAtItsEnd) {
  std::vector<Animation> list{animation(ms(100)), animation(ms(200))};
  AnimationPosition position{0, at(ms(0))};
  AnimationFrame ended = animation_frame(list, position, at(ms(130)), Instant{}, false);
  EXPECT_EQ(ended.index, 0u) << "the frame still shows the first";
  EXPECT_FLOAT_EQ(ended.progress, 1.0f);
  EXPECT_EQ(ended.next, AnimationFrame::Next::Frame);
  EXPECT_TRUE(ended.moved_on);
  EXPECT_EQ(position.index, 1u);
  EXPECT_EQ(position.start, at(ms(130))) << "measured from the layout that ended the first";
  AnimationFrame second = animation_frame(list, position, at(ms(180)), Instant{}, false);
  EXPECT_EQ(second.index, 1u);
  EXPECT_FLOAT_EQ(second.progress, 0.25f);
}

TEST(AnimationFrameTest, ReducedMotionRestsAtTheEndOfTheLastAnimation) {
  AnimationPosition position{0, at(ms(0))};
  std::vector<Animation> oneshots{animation(ms(100)), animation(ms(200))};
  AnimationFrame frame = animation_frame(oneshots, position, at(ms(10)), Instant{}, true);
  EXPECT_EQ(frame.index, 1u);
  EXPECT_FLOAT_EQ(frame.progress, 1.0f);
  EXPECT_EQ(frame.next, AnimationFrame::Next::Finished);
  std::vector<Animation> repeating{animation(ms(100)), animation(ms(200)).repeat()};
  frame = animation_frame(repeating, position, at(ms(10)), Instant{}, true);
  EXPECT_EQ(frame.index, 1u);
  EXPECT_FLOAT_EQ(frame.progress, 0.0f);
  EXPECT_EQ(frame.next, AnimationFrame::Next::Finished);
}

TEST(AnimationFrameTest, SynchronizedAnimationsMeasureFromTheEpoch) {
  std::vector<Animation> list{animation(ms(1000)).repeat().synchronize()};
  AnimationPosition late_starter{0, at(ms(3200))};
  AnimationFrame frame = animation_frame(list, late_starter, at(ms(3250)), at(ms(0)), false);
  EXPECT_FLOAT_EQ(frame.progress, 0.25f) << "3.25 s after the epoch, whenever the element started";
}

TEST(AnimationFrameTest, AStartInTheFutureCountsAsNoTimeElapsed) {
  std::vector<Animation> list{animation(ms(100))};
  AnimationPosition position{0, at(ms(500))};
  EXPECT_FLOAT_EQ(animation_frame(list, position, at(ms(400)), Instant{}, false).progress, 0.0f);
}

TEST(AnimationFrameTest, StepsOfLongDurationsUseWideProducts) {
  // 2^40 s in 3 steps: elapsed x steps overflows 64 bits.
  const Duration long_span(uint64_t{1} << 40, 0);
  std::vector<Animation> list{animation(long_span).with_steps(3)};
  AnimationPosition position{0, at({})};
  AnimationFrame frame = animation_frame(list, position, at(Duration((uint64_t{1} << 40) / 2, 0)), Instant{}, false);
  EXPECT_FLOAT_EQ(frame.progress, 1.0f / 3);
  const unsigned __int128 second_step = (2 * long_span.as_nanos() + 2) / 3;
  EXPECT_EQ(frame.deadline, at(Duration::from_nanos(second_step)));
}

TEST(AnimationFrameDeathTest, AnEmptyListIsABrokenContract) {
  AnimationPosition position;
  EXPECT_DEATH(animation_frame({}, position, Instant{}, Instant{}, false), "at least one animation");
}

}  // namespace
}  // namespace brix

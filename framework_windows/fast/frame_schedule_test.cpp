#include "framework_windows/fast/frame_schedule.h"

#include <gtest/gtest.h>

#include "framework/testing/log_capture.h"

namespace brix_windows {
namespace {

using namespace std::chrono_literals;

struct ScriptedManipulation : ManipulationUpdateManager, ManipulationViewport {
  base::Result<void> update() override {
    if (update_fails) return base::Error("update failed");
    return {};
  }
  base::Result<ManipulationStatus> status() override {
    if (status_fails) return base::Error("no status");
    return current;
  }
  ManipulationStatus current = ManipulationStatus::ready;
  bool update_fails = false;
  bool status_fails = false;
};

class FrameScheduleTest : public ::testing::Test {
 protected:
  FrameScheduleTest() {
    state_.update_manager = manipulation_;
    state_.viewport = manipulation_;
    state_.frame_signal = std::make_shared<WindowFrameRequest>(waker_);
  }

  // Whether the tick asked for a frame; the request is taken back for the next tick.
  bool tick(std::chrono::steady_clock::time_point now) {
    direct_manipulation_tick(state_, now);
    waker_->requested = false;
    return state_.frame_signal->redraw_requested.exchange(false);
  }

  std::shared_ptr<FrameRequestSignal> waker_ = std::make_shared<FrameRequestSignal>();
  std::shared_ptr<ScriptedManipulation> manipulation_ = std::make_shared<ScriptedManipulation>();
  DirectManipulationState state_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

TEST_F(FrameScheduleTest, AContactWithoutManipulationAsksForFramesForOneSecond) {
  EXPECT_FALSE(tick(start_));
  state_.last_contact = start_;
  EXPECT_TRUE(tick(start_ + 10ms));
  EXPECT_TRUE(tick(start_ + 999ms));
  EXPECT_FALSE(tick(start_ + 1000ms));
  EXPECT_FALSE(state_.last_contact);
  EXPECT_FALSE(tick(start_ + 1010ms));
  // A contact that lies in the future (the clock went back) keeps asking.
  state_.last_contact = start_ + 5s;
  EXPECT_TRUE(tick(start_));
}

TEST_F(FrameScheduleTest, ARunningOrGlidingViewportAsksForEveryFrame) {
  state_.last_contact = start_;
  for (ManipulationStatus s : {ManipulationStatus::running, ManipulationStatus::inertia}) {
    manipulation_->current = s;
    EXPECT_TRUE(tick(start_ + 5s));
    EXPECT_FALSE(state_.last_contact);
  }
  manipulation_->current = ManipulationStatus::ready;
  EXPECT_FALSE(tick(start_ + 5s));
}

TEST_F(FrameScheduleTest, AFailedUpdateIsLoggedAndAFailedStatusCountsAsNotRunning) {
  auto& log = brix::testing::LogCapture::installed();
  log.take();
  manipulation_->update_fails = true;
  manipulation_->status_fails = true;
  manipulation_->current = ManipulationStatus::running;
  EXPECT_FALSE(tick(start_));
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, base::log::Level::Error);
  EXPECT_EQ(lines[0].message, "update failed");
  manipulation_->status_fails = false;
  EXPECT_TRUE(tick(start_));
}

TEST_F(FrameScheduleTest, ADeferredDrawAsksForAFrame) {
  defer_draw(*state_.frame_signal, {});
  EXPECT_TRUE(state_.frame_signal->redraw_requested);
  EXPECT_TRUE(waker_->requested);
}

}  // namespace
}  // namespace brix_windows

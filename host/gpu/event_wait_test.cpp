#include "host/gpu/event_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "host/gpu/device.h"
#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using namespace std::chrono_literals;

TEST(GpuEventTest, AutoResetGivesEachSetToOneWait) {
  Event automatic;
  automatic.set();
  EXPECT_TRUE(automatic.wait_for(0ns));
  EXPECT_FALSE(automatic.wait_for(0ns));
  Event manual(true);
  manual.set();
  EXPECT_TRUE(manual.wait_for(0ns));
  EXPECT_TRUE(manual.wait_for(0ns));
  manual.reset();
  EXPECT_FALSE(manual.wait_for(1ms));
}

TEST(GpuEventWaitTest, DeviceRemovalCallsTheWaitOnce) {
  const FeatureLevel levels[] = {FeatureLevel::level_11_1};
  auto created = create_device(software_adapter(), levels, {testing::test_programs(), 1});
  auto event = std::make_shared<Event>();
  register_device_removed_event(*created.device, event);
  std::promise<void> called;
  std::atomic<int> calls{0};
  auto wait = EventWait::start(event, [&] {
    if (calls.fetch_add(1) == 0) called.set_value();
  }, true);
  ASSERT_TRUE(wait.ok());
  created.device->test_control().remove_device(Status::device_hung);
  ASSERT_EQ(called.get_future().wait_for(10s), std::future_status::ready);
  event->set();
  wait->reset();  // joins: nothing more can run
  EXPECT_EQ(calls.load(), 1);
}

// Ending a wait while its callback runs waits for the callback to finish.
TEST(GpuEventWaitTest, EndingTheWaitWaitsForACallbackInProgress) {
  auto event = std::make_shared<Event>();
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> finished{false};
  auto wait = EventWait::start(event, [&] {
    entered.set_value();
    released.wait();
    finished = true;
  }, false);
  ASSERT_TRUE(wait.ok());
  event->set();
  entered.get_future().wait();
  auto ending = std::async(std::launch::async, [&] { wait->reset(); });
  EXPECT_EQ(ending.wait_for(50ms), std::future_status::timeout);
  EXPECT_FALSE(finished.load());
  release.set_value();
  ending.wait();
  EXPECT_TRUE(finished.load());
}

TEST(GpuEventWaitTest, RepeatingWaitCallsForEachSetAndMayEndItselfFromItsCallback) {
  auto event = std::make_shared<Event>();
  std::unique_ptr<EventWait> wait;
  std::promise<void> first;
  std::promise<void> ended;
  int calls = 0;
  auto started = EventWait::start(event, [&] {
    if (++calls == 1) {
      first.set_value();
    } else {
      wait.reset();
      ended.set_value();
    }
  }, false);
  ASSERT_TRUE(started.ok());
  wait = std::move(*started);
  event->set();
  ASSERT_EQ(first.get_future().wait_for(10s), std::future_status::ready);
  event->set();
  ASSERT_EQ(ended.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace host::gpu

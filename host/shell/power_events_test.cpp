/*
 * Runs PowerEvents against a bus and power services set up by the test, covering reads, failures,
 * event order and ended watches. Events arrive on the watcher's thread, so Reported collects them
 * under a mutex and lets the test wait for a number of them. The tests declare Reported before
 * PowerEvents, so that it is destroyed later and the callback never outlives it.
 */
#include "host/shell/power_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/shell/testing/system_bus_peers.h"

namespace host::shell {
namespace {

using testing::PowerServices;
using testing::PrivateSystemBus;

// What the watcher reported, from its thread.
class Reported {
 public:
  PowerEvents::Callback callback() {
    // The callback holds a plain pointer to this object, which must therefore outlive the
    // PowerEvents using it.
    return [this](PowerEvent event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }
  // The events once `count` arrived (or after two seconds, what did).
  std::vector<PowerEvent> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so events that came before the call count too. The
    // result may hold more than was asked for, which lets a comparison expose extra events.
    changed_.wait_for(lock, std::chrono::seconds(2), [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PowerEvent> events_;
};

TEST(HostShellPowerEventsTest, ReadsWhetherThePowerSaverProfileIsActive) {
  PrivateSystemBus bus;
  for (auto [profile, saver] : {std::pair{"power-saver", true}, {"balanced", false}, {"performance", false}}) {
    PowerServices services(bus.address(), profile);
    ASSERT_TRUE(services.ready());
    PowerEvents events([](PowerEvent) {});
    auto read = events.battery_saver();
    ASSERT_TRUE(read.ok()) << read.error().to_string();
    EXPECT_EQ(*read, saver) << profile;
  }
}

TEST(HostShellPowerEventsTest, FailsWithoutTheServiceOrTheBusAndTriesAgainLater) {
  PrivateSystemBus bus;
  PowerEvents events([](PowerEvent) {});
  // Nothing offers the profiles yet, so the read fails; the same object must succeed once the
  // services are there.
  EXPECT_FALSE(events.battery_saver().ok());
  PowerServices services(bus.address(), "power-saver");
  auto read = events.battery_saver();
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_TRUE(*read);

  testing::ScopedEnv no_bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
  // A new object is needed, since the earlier one already holds an open connection and would not
  // look at the address again.
  PowerEvents unconnected([](PowerEvent) {});
  EXPECT_FALSE(unconnected.battery_saver().ok());
  EXPECT_FALSE(unconnected.watch_sleep().ok());
  EXPECT_FALSE(unconnected.watch_battery_saver().ok());
}

TEST(HostShellPowerEventsTest, ReportsSleepAndProfileChangesInOrder) {
  PrivateSystemBus bus;
  PowerServices services(bus.address(), "balanced");
  Reported reported;
  PowerEvents events(reported.callback());
  // Each watch is in place at the bus when its call returns, so the signals sent below cannot be
  // missed.
  ASSERT_TRUE(events.watch_sleep().ok());
  ASSERT_TRUE(events.watch_battery_saver().ok());
  services.prepare_for_sleep(true);
  services.prepare_for_sleep(false);
  services.set_profile("power-saver");
  services.set_profile("performance");
  EXPECT_EQ(reported.wait_for(4), (std::vector<PowerEvent>{PowerEvent::suspending, PowerEvent::resumed,
                                                           PowerEvent::battery_saver_on,
                                                           PowerEvent::battery_saver_off}));
}

TEST(HostShellPowerEventsTest, NothingIsReportedForAnEndedWatch) {
  PrivateSystemBus bus;
  PowerServices services(bus.address(), "balanced");
  Reported reported;
  PowerEvents events(reported.callback());
  auto sleep = events.watch_sleep();
  ASSERT_TRUE(sleep.ok());
  ASSERT_TRUE(events.watch_battery_saver().ok());
  events.unwatch(*sleep);
  // The second call finds no such id and must change nothing.
  events.unwatch(*sleep);
  // Both come from one sender, in order: once the profile change is in, the sleep
  // announcement would have been too.
  services.prepare_for_sleep(true);
  services.set_profile("power-saver");
  // A sleep event that slipped through would come first and make the list two long.
  EXPECT_EQ(reported.wait_for(1), (std::vector<PowerEvent>{PowerEvent::battery_saver_on}));
}

}  // namespace
}  // namespace host::shell
